; The per-user installer: the package's files into %LOCALAPPDATA%\Programs\Sarvik (a folder the user can
; write, so the program updates itself there without elevation), a Start-menu entry, the .sarvik file
; type with its icon and an uninstall entry, all under HKCU. /S installs silently; /D=FOLDER (last on the
; command line) installs elsewhere.
;
;   makensis -DVERSION=1.0.6 -DSTAGE=<package folder> -DICON=<logo.ico> -DOUTFILE=<setup.exe> installer.nsi
;
; The uninstaller removes what the installer put there and the updater's working files; files the user
; left in the folder (a job saved there, a recovery file an interrupted update left) stay, and so does the
; folder then.
Unicode true
Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel user
SetCompressor /SOLID lzma

!include "MUI2.nsh"
!include "LogicLib.nsh"

!define APP_NAME "Sarvik"
!define EXE_NAME "Sarvik.exe"
!define PROG_ID "Sarvik.Project"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Sarvik"
!define UNINSTALLER "Uninstall Sarvik.exe"
; SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST): Explorer shows the new file type at once.
!define NOTIFY_ASSOCIATIONS "System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'"

Name "${APP_NAME} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Sarvik"
BrandingText "${APP_NAME} ${VERSION}"
VIProductVersion "${VERSION_QUAD}"
VIAddVersionKey "ProductName" "${APP_NAME}"
VIAddVersionKey "CompanyName" "${APP_NAME}"
VIAddVersionKey "FileDescription" "${APP_NAME} ${VERSION} Setup"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\${EXE_NAME}"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Function .onInit
    SetShellVarContext current
    SetRegView 64
FunctionEnd

Function un.onInit
    SetShellVarContext current
    SetRegView 64
FunctionEnd

Section "Sarvik"
    SetOutPath "$INSTDIR"
    ; Over an earlier install: its _internal goes first, so no DLL of the old build stays beside the new.
    ${If} ${FileExists} "$INSTDIR\${EXE_NAME}"
        RMDir /r "$INSTDIR\_internal"
    ${EndIf}
    File /r "${STAGE}\*"
    WriteUninstaller "$INSTDIR\${UNINSTALLER}"

    CreateShortcut "$SMPROGRAMS\${APP_NAME}.lnk" "$INSTDIR\${EXE_NAME}" "" "$INSTDIR\${EXE_NAME}" 0

    ; The file type: .sarvik opens in Sarvik, shown with the program's icon.
    WriteRegStr HKCU "Software\Classes\.sarvik" "" "${PROG_ID}"
    WriteRegStr HKCU "Software\Classes\.sarvik" "Content Type" "application/x-sarvik-project"
    WriteRegStr HKCU "Software\Classes\.sarvik\OpenWithProgids" "${PROG_ID}" ""
    WriteRegStr HKCU "Software\Classes\${PROG_ID}" "" "Sarvik project"
    WriteRegStr HKCU "Software\Classes\${PROG_ID}\DefaultIcon" "" "$\"$INSTDIR\${EXE_NAME}$\",0"
    WriteRegStr HKCU "Software\Classes\${PROG_ID}\shell\open\command" "" \
        "$\"$INSTDIR\${EXE_NAME}$\" $\"%1$\""
    ${NOTIFY_ASSOCIATIONS}

    ; The entry of "Apps & features". No DisplayVersion: the program updates itself, which would leave
    ; an installed version here behind.
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${APP_NAME}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$\"$INSTDIR\${EXE_NAME}$\",0"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${APP_NAME}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" "$\"$INSTDIR\${UNINSTALLER}$\""
    WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" "$\"$INSTDIR\${UNINSTALLER}$\" /S"
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
    ; The program's own items, named one by one: the folder may have been chosen by the user and hold
    ; other files, so it is never removed with its contents.
    Delete "$INSTDIR\${EXE_NAME}"
    Delete "$INSTDIR\sarvik-cli.exe"
    RMDir /r "$INSTDIR\_internal"
    ; What an update leaves while it runs or after a cut.
    Delete "$INSTDIR\update.zip"
    Delete "$INSTDIR\update.zip.minisig"
    Delete "$INSTDIR\update.bat"
    Delete "$INSTDIR\update-probe.tmp"
    RMDir /r "$INSTDIR\temp_update"
    RMDir /r "$INSTDIR\update_old"
    Delete "$INSTDIR\${UNINSTALLER}"
    RMDir "$INSTDIR"

    Delete "$SMPROGRAMS\${APP_NAME}.lnk"

    ; The file type, only as far as it is still this program's.
    DeleteRegKey HKCU "Software\Classes\${PROG_ID}"
    DeleteRegValue HKCU "Software\Classes\.sarvik\OpenWithProgids" "${PROG_ID}"
    DeleteRegKey /ifempty HKCU "Software\Classes\.sarvik\OpenWithProgids"
    ReadRegStr $0 HKCU "Software\Classes\.sarvik" ""
    ${If} $0 == "${PROG_ID}"
        DeleteRegValue HKCU "Software\Classes\.sarvik" ""
        DeleteRegValue HKCU "Software\Classes\.sarvik" "Content Type"
    ${EndIf}
    DeleteRegKey /ifempty HKCU "Software\Classes\.sarvik"
    ${NOTIFY_ASSOCIATIONS}

    DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
