; The Quillfen installer: the "DVD Quillfen" module QUILLFEN.ax and the capture host of each
; bitness, each module registered with the regsvr32 of its own bitness, an entry in Add/Remove
; Programs, and an uninstaller that unregisters both modules first and then removes exactly the
; files, folders and keys the installer made.
;
; On 64-bit Windows the 64-bit parts go into the 64-bit program folder and the 32-bit parts into
; the 32-bit one (a host loads only a module of its own bitness, and COM gives each bitness the
; registration of its own registry view); on 32-bit Windows only the 32-bit parts are installed.
; Installing over an earlier install replaces its files and registers them again; a module that
; a running program holds is replaced at the next restart.
;
;   makensis -DVERSION=1.0.0 -DFILES32=DIR -DFILES64=DIR -DOUTFILE=quillfen-setup-1.0.0.exe \
;            quillfen.nsi
;
; FILES32 and FILES64 hold QUILLFEN.ax and quillfen-capture.exe of the 32-bit and 64-bit builds.
Unicode true
!include LogicLib.nsh
!include FileFunc.nsh
!include x64.nsh

!ifndef VERSION | FILES32 | FILES64 | OUTFILE
  !error "VERSION, FILES32, FILES64 and OUTFILE must be defined (-DNAME=VALUE)"
!endif

!define PRODUCT "Quillfen"
!define PUBLISHER "Quillfen"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Quillfen"
!define UNINSTALLER "uninstall.exe"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
RequestExecutionLevel admin
SetCompressor /SOLID lzma
ShowInstDetails show
ShowUninstDetails show
; The folders are the system's program folders (.onInit): there are two of them on 64-bit
; Windows, so there is no one folder to choose.
InstallDir "$PROGRAMFILES\${PRODUCT}"

VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "CompanyName" "${PUBLISHER}"
VIAddVersionKey "FileDescription" "${PRODUCT} ${VERSION} setup"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "${PUBLISHER}"

Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

; The folder of the 32-bit parts. $INSTDIR is the folder of the system's own bitness, which
; also holds the uninstaller: the same folder on 32-bit Windows.
Var Folder32

!macro ChooseFolders
  ${If} ${RunningX64}
    SetRegView 64
    StrCpy $INSTDIR "$PROGRAMFILES64\${PRODUCT}"
    StrCpy $Folder32 "$PROGRAMFILES32\${PRODUCT}"
  ${Else}
    StrCpy $INSTDIR "$PROGRAMFILES\${PRODUCT}"
    StrCpy $Folder32 "$INSTDIR"
  ${EndIf}
!macroend

Function .onInit
  !insertmacro ChooseFolders
FunctionEnd

Function un.onInit
  !insertmacro ChooseFolders
FunctionEnd

; Puts the build's file SOURCE into FOLDER as NAME. The new file is written beside the old one
; first: when the old one is in use (a module that a running program has loaded) it cannot be
; replaced now, and the new one takes its place at the next restart.
!macro PutFile SOURCE FOLDER NAME
  SetOutPath "${FOLDER}"
  File "/oname=${NAME}.new" "${SOURCE}"
  Delete "${FOLDER}\${NAME}"
  Rename "${FOLDER}\${NAME}.new" "${FOLDER}\${NAME}"
  ${If} ${FileExists} "${FOLDER}\${NAME}.new"
    Rename /REBOOTOK "${FOLDER}\${NAME}.new" "${FOLDER}\${NAME}"
    DetailPrint "${FOLDER}\${NAME} is in use: it is replaced at the next restart"
  ${EndIf}
!macroend

; Runs REGSVR (the regsvr32 of the module's bitness) on MODULE with OPTIONS; a failure stops
; the installer or uninstaller with the module named, and its exit status says so.
!macro RunRegsvr REGSVR OPTIONS MODULE WHAT
  DetailPrint "${WHAT} ${MODULE}"
  ClearErrors
  ExecWait '"${REGSVR}" ${OPTIONS} "${MODULE}"' $0
  ${If} ${Errors}
  ${OrIf} $0 != 0
    MessageBox MB_ICONSTOP|MB_OK "${WHAT} ${MODULE} failed (regsvr32 exit code $0)." /SD IDOK
    Abort "${WHAT} ${MODULE} failed (regsvr32 exit code $0)"
  ${EndIf}
!macroend

Section "Quillfen"
  ${If} ${RunningX64}
    ${DisableX64FSRedirection}
    !insertmacro PutFile "${FILES64}\QUILLFEN.ax" "$INSTDIR" "QUILLFEN.ax"
    !insertmacro PutFile "${FILES64}\quillfen-capture.exe" "$INSTDIR" "quillfen-capture.exe"
    ${EnableX64FSRedirection}
  ${EndIf}
  !insertmacro PutFile "${FILES32}\QUILLFEN.ax" "$Folder32" "QUILLFEN.ax"
  !insertmacro PutFile "${FILES32}\quillfen-capture.exe" "$Folder32" "quillfen-capture.exe"

  ; The uninstaller and its entry come before the registrations, so that an install whose
  ; registration failed can still be removed.
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT} (DVD Quillfen capture filter)"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ; The size in KiB, of both folders.
  ${GetSize} "$INSTDIR" "/S=0K" $1 $2 $3
  ${If} $Folder32 != $INSTDIR
    ${GetSize} "$Folder32" "/S=0K" $4 $2 $3
    IntOp $1 $1 + $4
  ${EndIf}
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $1

  ${If} ${RunningX64}
    ${DisableX64FSRedirection}
    !insertmacro RunRegsvr "$WINDIR\System32\regsvr32.exe" "/s" "$INSTDIR\QUILLFEN.ax" \
        "Registering"
    ${EnableX64FSRedirection}
  ${EndIf}
  ; This installer is a 32-bit program: its system folder holds the 32-bit regsvr32.
  !insertmacro RunRegsvr "$SYSDIR\regsvr32.exe" "/s" "$Folder32\QUILLFEN.ax" "Registering"
SectionEnd

; Unregisters MODULE with REGSVR when the module is there (an install cut short may lack it).
!macro Unregister REGSVR MODULE
  ${If} ${FileExists} "${MODULE}"
    !insertmacro RunRegsvr "${REGSVR}" "/s /u" "${MODULE}" "Unregistering"
  ${EndIf}
!macroend

; Removes FOLDER's files of ours, then FOLDER itself when nothing else is left in it.
!macro RemoveFiles FOLDER
  Delete /REBOOTOK "${FOLDER}\QUILLFEN.ax"
  Delete /REBOOTOK "${FOLDER}\quillfen-capture.exe"
  Delete "${FOLDER}\QUILLFEN.ax.new"
  Delete "${FOLDER}\quillfen-capture.exe.new"
!macroend

Section "Uninstall"
  ; Both modules are unregistered before any file goes: a failure leaves every file in place
  ; (a module unregistered before it stays so), and running the uninstaller again finishes.
  ${If} ${RunningX64}
    ${DisableX64FSRedirection}
    !insertmacro Unregister "$WINDIR\System32\regsvr32.exe" "$INSTDIR\QUILLFEN.ax"
    ${EnableX64FSRedirection}
  ${EndIf}
  !insertmacro Unregister "$SYSDIR\regsvr32.exe" "$Folder32\QUILLFEN.ax"

  ${If} ${RunningX64}
    ${DisableX64FSRedirection}
    !insertmacro RemoveFiles "$INSTDIR"
    Delete "$INSTDIR\${UNINSTALLER}"
    RMDir /REBOOTOK "$INSTDIR"
    ${EnableX64FSRedirection}
    !insertmacro RemoveFiles "$Folder32"
    RMDir /REBOOTOK "$Folder32"
  ${Else}
    !insertmacro RemoveFiles "$INSTDIR"
    Delete "$INSTDIR\${UNINSTALLER}"
    RMDir /REBOOTOK "$INSTDIR"
  ${EndIf}
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
