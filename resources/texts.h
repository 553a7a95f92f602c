// SPDX-License-Identifier: MIT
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

// A session bus that takes the connection and never answers: Lanvik starts without it.
inline const QString kSilentBus = QStringLiteral(
    "lanvik: セッションバスが応答しません。デスクトップ通知と支援技術なしで起動します"
    "（DBUS_SESSION_BUS_ADDRESS を確かめてください）");

// The spare (lanvik --spare), which waits on the session bus.
inline const QString kSpareNotServing = QStringLiteral(
    "lanvik: 待機できません（セッションバスがないか、ほかの Lanvik がすでに待機しています）");

// A failed write of the settings file: the file's path follows, then on a line of its own why.
inline const QString kCannotWriteSettings = QStringLiteral("設定ファイルに書き込めません: ");

// Why a write of the settings file failed, and what becomes of the change.
inline const QString kKeptForTheNextWrite =
    QStringLiteral("変更は覚えておき、次に書き込めたときに保存します");
inline const QString kUnsavedAtEnd =
    QStringLiteral("保存できなかった変更があります。終了すると失われます: ");
inline const QString kWhyLocked =
    QStringLiteral("ほかのプログラムが設定ファイルを使っていて、1 秒待っても空きませんでした");
inline const QString kWhyUnreadable =
    QStringLiteral("今のファイルを読み込めないので、上書きしません");
inline const QString kWhyEncoding =
    QStringLiteral("ファイルの文字コードでは表せない文字があります（その値は保存されません）");
inline const QString kWhyNoPermission = QStringLiteral("書き込む権限がありません");
inline const QString kWhyReadOnly = QStringLiteral("読み取り専用のディスクです");
inline const QString kWhyDiskFull = QStringLiteral("ディスクの空きがありません");
inline const QString kWhyQuota = QStringLiteral("ディスクの使用量の上限を超えています");
inline const QString kWhyIoError = QStringLiteral("ディスクの読み書きに失敗しました");
inline const QString kWhyNoFolder = QStringLiteral("フォルダーが見つかりません");
inline const QString kWhyLinkLoop = QStringLiteral("リンクをたどれません");
inline const QString kWhyTooManyFiles = QStringLiteral("開いているファイルが多すぎます");
// Any other failure: the step, then the error number.
inline const QString kWhyStepFailed = QStringLiteral("%1に失敗しました（エラー番号 %2）");
inline const QString kStepPath = QStringLiteral("ファイルの場所の確認");
inline const QString kStepLock = QStringLiteral("ファイルのロック");
inline const QString kStepPermission = QStringLiteral("書き込む権限の確認");
inline const QString kStepCreate = QStringLiteral("新しいファイルの作成");
inline const QString kStepWrite = QStringLiteral("新しいファイルへの書き込み");
inline const QString kStepOwner = QStringLiteral("所有者とアクセス権の設定");
inline const QString kStepFlush = QStringLiteral("ディスクへの書き出し");
inline const QString kStepRename = QStringLiteral("ファイルの置き換え");
// A text with a line break or a NUL, which one line of the settings file cannot hold.
inline const QString kLineBreakInExecutable =
    QStringLiteral("改行を含む名前は実行ファイル名に使えません");
inline const QString kLineBreakInOption = QStringLiteral("オプションに改行は使えません");
inline const QString kLineBreakInSetting = QStringLiteral("改行を含む値は設定できません");

// Messages of a run: the path comes first.
inline const QString kCannotCreate = QStringLiteral("を作成できませんでした");
inline const QString kHandleError = QStringLiteral("のエラーです");
// A command line that cannot be split into words: the command line and ": " come first.
inline const QString kQuoteLeftOpen = QStringLiteral("引用符 %1 が閉じていません");
inline const QString kBackslashAtEnd = QStringLiteral("最後の \\ のあとに文字がありません");

// How a run ended, in a desktop notification: the program's name, then the status or signal
// (its number and name, kSignal) and the seconds it ran.
inline const QString kEndedWithStatus = QStringLiteral("%1: 終了コード %2（%3 秒）");
inline const QString kEndedBySignal = QStringLiteral("%1: シグナル %2 で終了しました（%3 秒）");
inline const QString kStillRunning = QStringLiteral("%1: %2 秒たっても終わっていません");

// Where a run's output went, below the command line of the notification, when the result files
// are not shown (View off): the file's path.
inline const QString kOutputIsIn = QStringLiteral("出力は %1 にあります");
inline const QString kErrorsAreIn = QStringLiteral("エラー出力は %1 にあります");
// A signal: its number, then its name.
inline const QString kSignal = QStringLiteral("%1 (%2)");

// Result viewing: the editor command comes first.
inline const QString kNotFound = QStringLiteral(" が見つかりません");

// An editor that could not be started, or that ended at once with a failure: the editor
// command, how it ended (kEditorStatus, kEditorSignal), and on a line of its own the result
// file it was to show (kResultFileIs).
inline const QString kEditorFailed = QStringLiteral("%1 で結果を表示できませんでした（%2）");
inline const QString kEditorStatus = QStringLiteral("終了コード %1");
inline const QString kEditorSignal = QStringLiteral("シグナル %1");
inline const QString kResultFileIs = QStringLiteral("結果のファイル: %1");

}  // namespace lanvik::texts
