#pragma once

// The toolkit's own Persian texts: context menus, standard buttons and
// dialogs. The program's own texts are Persian already and untouched.
class ToolkitTranslation
{
public:
    // Installs the translation on the running application once; false when
    // the translation file is not installed.
    static bool install();
};
