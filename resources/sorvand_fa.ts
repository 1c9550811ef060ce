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
</context>
</TS>
