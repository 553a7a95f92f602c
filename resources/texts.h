#pragma once

#include <QString>

// Every text the user sees, exactly as the program shows it.
namespace lanvik::texts {

inline const QString kCaptionPrefix = QStringLiteral("Lanvik ");
inline const QString kMessageTitle = QStringLiteral("Lanvik");

// Main window captions.
inline const QString kLabel1 = QStringLiteral("実行ファイル");
inline const QString kCmdExec = QStringLiteral("追加（&A）");
inline const QString kCmdModify = QStringLiteral("修正(&M)");
inline const QString kChkDos = QStringLiteral("COM");
inline const QString kChkStdOut = QStringLiteral("STD");
inline const QString kChkStdErr = QStringLiteral("ERR");
inline const QString kChkView = QStringLiteral("View");
inline const QString kChkLfn = QStringLiteral("LFN");
inline const QString kLabel2 = QStringLiteral("オプション");
inline const QString kCmdOption = QStringLiteral("参照（&O）");
inline const QString kCmdGo = QStringLiteral("実行(&G)");
inline const QString kCmdSet = QStringLiteral("設定（&S）");
inline const QString kCmdQuit = QStringLiteral("終了（&Q）");

// Main window tool tips.
inline const QString kTipLabel1 = QStringLiteral("実行ファイルを指定");
inline const QString kTipCmdExec = QStringLiteral("リストに実行ファイル名を追加");
inline const QString kTipCmdModify = QStringLiteral("実行ファイル名の修正");
inline const QString kTipChkDos = QStringLiteral("COMMAND.COM経由で実行するときにはチェックをする");
inline const QString kTipRedirect = QStringLiteral("出力結果をファイルにリダイレクト");
inline const QString kTipChkView = QStringLiteral("出力結果を表示");
inline const QString kTipChkLfn = QStringLiteral("ロングファイルネームを使う");
inline const QString kTipLabel2 = QStringLiteral("コマンドのオプションを指定");
inline const QString kTipCmdOption =
    QStringLiteral("オプション文字列の後ろに選択したファイル名を入れる");
inline const QString kTipCmdGo = QStringLiteral("実行ファイルにオプションをつけて実行");
inline const QString kTipCmdSet = QStringLiteral("各種設定を行う");
inline const QString kTipCmdQuit = QStringLiteral("終了");
// The tool tips of STD, ERR and View name the result file or the editor between these.
inline const QString kTipResultPrefix = QStringLiteral("出力結果を");
inline const QString kTipToFile = QStringLiteral("に出力");
inline const QString kTipWithEditor = QStringLiteral("で表示");

// The executable entry dialog.
inline const QString kAddExecCaption = QStringLiteral("実行ファイルの選択");
inline const QString kModifyExecCaption = QStringLiteral("実行ファイルの修正");
inline const QString kCmdSelExe = QStringLiteral("参照（&S）");
inline const QString kCmdYesAddExec = QStringLiteral("決定(&Y)");
inline const QString kCmdNo = QStringLiteral("中止（&N）");
inline const QString kExecFilter = QStringLiteral(
    "実行ファイル(*.exe;*.com;*.bat;*.pif)|*.exe;*.com;*.bat;*.pif|すべてのファイル(*.*)|*.*");
inline const QString kAllFilesFilter = QStringLiteral("すべてのファイル(*.*)|*.*");
// An executable text that would be the program's own section.
inline const QString kCommonIsNoExecutable = QStringLiteral("COMMON は実行ファイル名に使えません");

// The settings dialog.
inline const QString kSetCaption = QStringLiteral("Lanvik 設定");
inline const QString kLblTmp = QStringLiteral("標準出力ファイル");
inline const QString kLblTmpErr = QStringLiteral("エラー出力ファイル");
inline const QString kLblEditor = QStringLiteral("エディター");
inline const QString kCmdResultBrowse = QStringLiteral("参照(&T)");  // both result files' buttons
inline const QString kCmdEditor = QStringLiteral("参照（&E）");
inline const QString kCmdYesSet = QStringLiteral("決定（&Y）");
inline const QString kEditorFilter =
    QStringLiteral("実行ファイル(*.exe;*.com)|*.exe;*.com|すべてのファイル(*.*)|*.*");
inline const QString kFillInEverything = QStringLiteral("すべての項目を入力してください");
inline const QString kSameResultFiles =
    QStringLiteral("標準出力ファイルと標準エラーファイルが同じです");
inline const QString kResultIsSettingsFile =
    QStringLiteral("設定ファイルは出力ファイルにできません");
inline const QString kResultIsProgram = QStringLiteral("Lanvik 本体は出力ファイルにできません");

// The command line.
inline const QString kAppDescription =
    QStringLiteral("コマンドラインのプログラムを選び、オプションをつけて実行するランチャー");
inline const QString kOptionHelp = QStringLiteral("使い方を表示する");
inline const QString kOptionVersion = QStringLiteral("バージョンを表示する");
inline const QString kOptionSettings =
    QStringLiteral("設定ファイル FILE を使う（ふだんはプログラムの隣か ~/.config/lanvik）");
inline const QString kNoDisplay = QStringLiteral(
    "lanvik: ディスプレイに接続できません（DISPLAY か WAYLAND_DISPLAY を確かめてください）");

// The spare (lanvik --spare), which waits on the session bus.
inline const QString kSpareNotServing = QStringLiteral(
    "lanvik: 待機できません（セッション バスがないか、ほかの Lanvik がすでに待機しています）");

// The first failed write of the settings file in a session: the file's path follows.
inline const QString kCannotWriteSettings = QStringLiteral("設定ファイルに書き込めません: ");

// Messages of a run: the path comes first.
inline const QString kCannotCreate = QStringLiteral("を作成できませんでした");
inline const QString kHandleError = QStringLiteral("のエラーです");
// How a run ended, in a desktop notification: the program's name, then the status or signal
// and the seconds it ran.
inline const QString kEndedWithStatus = QStringLiteral("%1: 終了コード %2（%3 秒）");
inline const QString kEndedBySignal = QStringLiteral("%1: シグナル %2 で終了しました（%3 秒）");
inline const QString kStillRunning = QStringLiteral("%1: %2 秒たっても終わっていません");

// Result viewing: the editor command comes first.
inline const QString kNotFound = QStringLiteral(" が見つかりません");

}  // namespace lanvik::texts
