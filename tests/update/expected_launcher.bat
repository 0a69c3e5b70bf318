@echo off
chcp 65001 >NUL
:wait
tasklist /FI "IMAGENAME eq Mendora-Client.exe" 2>NUL | find /I "Mendora-Client.exe" >NUL
if not errorlevel 1 ( timeout /t 1 /nobreak >NUL & goto wait )
start "" /wait "C:\Users\Pat\AppData\Local\Temp\mendora-update-Xy12Ab\md_client_update.exe" /SILENT /NORESTART /CLOSEAPPLICATIONS
echo Relaunching Mendora Client...
start "" "%LOCALAPPDATA%\Programs\Mendora Client\Mendora-Client.exe"
del "%~f0"
