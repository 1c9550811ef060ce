#pragma once

// The toolkit's own Persian texts: context menus, standard buttons and
// dialogs; and ours for the few messages the first design wrote in English
// (the downloader's boxes), whose English source texts stay in the code.
class ToolkitTranslation
{
public:
    // Installs the translation on the running application once; false when
    // the translation file is not installed.
    static bool install();
};
