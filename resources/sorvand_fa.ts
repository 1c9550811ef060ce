<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fa_IR">
<context>
    <name>Downloader</name>
    <message>
        <source>HTTP</source>
        <translation>دریافت فایل</translation>
    </message>
    <message>
        <source>There already exists a file called %1 in the current directory. Overwrite?</source>
        <translation>فایلی به نام %1 در پوشه‌ی کاری هست. جایگزین شود؟</translation>
    </message>
    <message>
        <source>Unable to save the file %1: %2.</source>
        <translation>فایل %1 ذخیره نشد: %2.</translation>
    </message>
    <message>
        <source>Redirect to %1 ?</source>
        <translation>سرور دریافت را به %1 می‌فرستد. دنبال شود؟</translation>
    </message>
    <message>
        <source>Download failed: %1.</source>
        <translation>دریافت نشد: %1.</translation>
    </message>
    <message>
        <source>%1 MB of %2 MB</source>
        <translation>%1 از %2 مگابایت</translation>
    </message>
</context>
<context>
    <name>WidgetImage</name>
    <message>
        <source>Next image</source>
        <translation>تصویر بعدی</translation>
    </message>
    <message>
        <source>Previous image</source>
        <translation>تصویر قبلی</translation>
    </message>
    <message>
        <source>Actual size / fit to window</source>
        <translation>اندازهٔ واقعی / اندازهٔ پنجره</translation>
    </message>
</context>
<context>
    <name>AddDirSubDialog</name>
    <message>
        <source>Add a Contact</source>
        <translation>افزودن</translation>
    </message>
</context>
<context>
    <name>EditOrdering</name>
    <message>
        <source>Edit Sorting</source>
        <translation>ترتیب</translation>
    </message>
</context>
<context>
    <name>UpdatePage</name>
    <message>
        <source>%p%</source>
        <translation>%p٪</translation>
    </message>
</context>
</TS>
