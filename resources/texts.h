// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QTranslator>
#include <QtGlobal>

#include <utility>

// Every text the user sees, exactly as the program shows it in Japanese, its source language.
// Each is marked for Qt's translation tools (lupdate finds QT_TRANSLATE_NOOP, context "lanvik")
// and is shown in the interface's language: as written here, or through the translation given
// to UseTranslation (translations/lanvik_en.ts; scripts/translations.sh refreshes it).
namespace lanvik::texts {

namespace detail {
inline const QTranslator* translation = nullptr;
}  // namespace detail

// The translation every text is shown in from now on; none shows the Japanese source texts.
// Set once at start, before any text is shown (the command line's help is one).
inline void UseTranslation(const QTranslator* translation) {
  detail::translation = translation;
}

// A text the user sees: its Japanese source, made a QString in the interface's language when it
// is used. A constant, so that no text costs anything at start.
class Text {
 public:
  // NOLINTNEXTLINE(google-explicit-constructor): a text is written as its source.
  constexpr Text(const char* source) : source_(source) {}

  [[nodiscard]] QString toString() const {
    if (detail::translation) {
      QString translated = detail::translation->translate("lanvik", source_);
      if (!translated.isEmpty()) return translated;
    }
    return QString::fromUtf8(source_);
  }
  // NOLINTNEXTLINE(google-explicit-constructor): a text goes wherever a QString does.
  operator QString() const { return toString(); }
  // What is asked of a QString text, asked of the text in the interface's language.
  template <typename... Args>
  [[nodiscard]] QString arg(Args&&... args) const {
    return toString().arg(std::forward<Args>(args)...);
  }
  [[nodiscard]] QByteArray toLocal8Bit() const { return toString().toLocal8Bit(); }
  [[nodiscard]] QByteArray toUtf8() const { return toString().toUtf8(); }
  [[nodiscard]] constexpr const char* source() const { return source_; }

 private:
  const char* source_;
};

inline QString operator+(const Text& a, const QString& b) {
  return a.toString() + b;
}
inline QString operator+(const QString& a, const Text& b) {
  return a + b.toString();
}
inline QString operator+(const Text& a, QChar b) {
  return a.toString() + b;
}
inline QString operator+(QChar a, const Text& b) {
  return a + b.toString();
}

// The program's name, the same in every language.
inline const QString kCaptionPrefix = QStringLiteral("Lanvik ");
inline const QString kMessageTitle = QStringLiteral("Lanvik");

// A text named kEnglish… is English in every language: it is shown where Japanese cannot be.
// Without a Japanese font, said at start on standard error and in a message box.
inline const QString kEnglishNoJapaneseFont = QStringLiteral(
    "No Japanese font is installed, so the Japanese texts show as boxes. Install one: "
    "sudo apt install fonts-ipafont-gothic");

// Main window captions.
inline constexpr Text kLabel1 = QT_TRANSLATE_NOOP("lanvik", "実行ファイル");
inline constexpr Text kCmdExec = QT_TRANSLATE_NOOP("lanvik", "追加（&A）");
inline constexpr Text kCmdModify = QT_TRANSLATE_NOOP("lanvik", "修正(&M)");
// The boxes show their names as they are; the "&" marks each one's access key.
inline constexpr Text kChkDos = QT_TRANSLATE_NOOP("lanvik", "&COM");
inline constexpr Text kChkStdOut = QT_TRANSLATE_NOOP("lanvik", "ST&D");
inline constexpr Text kChkStdErr = QT_TRANSLATE_NOOP("lanvik", "&ERR");
inline constexpr Text kChkView = QT_TRANSLATE_NOOP("lanvik", "&View");
inline constexpr Text kChkLfn = QT_TRANSLATE_NOOP("lanvik", "&LFN");
inline constexpr Text kLabel2 = QT_TRANSLATE_NOOP("lanvik", "オプション");
inline constexpr Text kCmdOption = QT_TRANSLATE_NOOP("lanvik", "参照（&O）");
inline constexpr Text kCmdGo = QT_TRANSLATE_NOOP("lanvik", "実行(&G)");
inline constexpr Text kCmdSet = QT_TRANSLATE_NOOP("lanvik", "設定（&S）");
inline constexpr Text kCmdQuit = QT_TRANSLATE_NOOP("lanvik", "終了（&Q）");

// Main window tool tips.
inline constexpr Text kTipLabel1 = QT_TRANSLATE_NOOP("lanvik", "実行ファイルを指定");
inline constexpr Text kTipCmdExec = QT_TRANSLATE_NOOP("lanvik", "リストに実行ファイル名を追加");
inline constexpr Text kTipCmdModify = QT_TRANSLATE_NOOP("lanvik", "実行ファイル名の修正");
inline constexpr Text kTipChkDos =
    QT_TRANSLATE_NOOP("lanvik", "シェル（/bin/sh）経由で実行するときにはチェックをする");
inline constexpr Text kTipRedirect =
    QT_TRANSLATE_NOOP("lanvik", "出力結果をファイルにリダイレクト");
inline constexpr Text kTipChkView = QT_TRANSLATE_NOOP("lanvik", "出力結果を表示");
inline constexpr Text kTipChkLfn =
    QT_TRANSLATE_NOOP("lanvik", "選んだファイル名をいつも引用符で囲む");
inline constexpr Text kTipLabel2 = QT_TRANSLATE_NOOP("lanvik", "コマンドのオプションを指定");
inline constexpr Text kTipCmdOption =
    QT_TRANSLATE_NOOP("lanvik", "オプション文字列の後ろに選択したファイル名を入れる");
inline constexpr Text kTipCmdGo =
    QT_TRANSLATE_NOOP("lanvik", "実行ファイルにオプションをつけて実行");
inline constexpr Text kTipCmdSet = QT_TRANSLATE_NOOP("lanvik", "各種設定を行う");
inline constexpr Text kTipCmdQuit = QT_TRANSLATE_NOOP("lanvik", "終了");
// The tool tips of STD and ERR name the result file (%1), View's the editor.
inline constexpr Text kTipToFile = QT_TRANSLATE_NOOP("lanvik", "出力結果を%1に出力");
inline constexpr Text kTipWithEditor = QT_TRANSLATE_NOOP("lanvik", "出力結果を%1で表示");

// The executable entry dialog. Its filter and the editor's name programs as Linux has them, files
// the user may execute; their Windows patterns (*.exe…) stay, and the file dialog reads them so.
inline constexpr Text kAddExecCaption = QT_TRANSLATE_NOOP("lanvik", "実行ファイルの選択");
inline constexpr Text kModifyExecCaption = QT_TRANSLATE_NOOP("lanvik", "実行ファイルの修正");
inline constexpr Text kCmdSelExe = QT_TRANSLATE_NOOP("lanvik", "参照（&S）");
inline constexpr Text kCmdYesAddExec = QT_TRANSLATE_NOOP("lanvik", "決定(&Y)");
inline constexpr Text kCmdNo = QT_TRANSLATE_NOOP("lanvik", "中止（&N）");
// The text field, as a screen reader names it (it has no label).
inline constexpr Text kNameTxtExec = QT_TRANSLATE_NOOP("lanvik", "実行ファイル名");
inline constexpr Text kExecFilter =
    QT_TRANSLATE_NOOP("lanvik", "実行ファイル|*.exe;*.com;*.bat;*.pif|すべてのファイル(*.*)|*.*");
inline constexpr Text kAllFilesFilter = QT_TRANSLATE_NOOP("lanvik", "すべてのファイル(*.*)|*.*");
// An executable text that would be the program's own section.
inline constexpr Text kCommonIsNoExecutable =
    QT_TRANSLATE_NOOP("lanvik", "COMMON は実行ファイル名に使えません");

// The settings dialog.
inline constexpr Text kSetCaption = QT_TRANSLATE_NOOP("lanvik", "Lanvik 設定");
inline constexpr Text kLblTmp = QT_TRANSLATE_NOOP("lanvik", "標準出力ファイル");
inline constexpr Text kLblTmpErr = QT_TRANSLATE_NOOP("lanvik", "エラー出力ファイル");
inline constexpr Text kLblEditor = QT_TRANSLATE_NOOP("lanvik", "エディター");
inline constexpr Text kCmdTmp = QT_TRANSLATE_NOOP("lanvik", "参照(&T)");
inline constexpr Text kCmdErr = QT_TRANSLATE_NOOP("lanvik", "参照(&R)");
inline constexpr Text kCmdEditor = QT_TRANSLATE_NOOP("lanvik", "参照（&E）");
inline constexpr Text kCmdYesSet = QT_TRANSLATE_NOOP("lanvik", "決定（&Y）");
inline constexpr Text kEditorFilter =
    QT_TRANSLATE_NOOP("lanvik", "実行ファイル|*.exe;*.com|すべてのファイル(*.*)|*.*");
// The editor field's tool tip when it names NOTEPAD.EXE and no such program is installed.
inline constexpr Text kEditorIsOpener = QT_TRANSLATE_NOOP(
    "lanvik",
    "NOTEPAD.EXE "
    "はこのシステムにないので、結果のファイルはデスクトップの既定のアプリ（xdg-open）で開きます");
inline constexpr Text kFillInEverything =
    QT_TRANSLATE_NOOP("lanvik", "すべての項目を入力してください");
inline constexpr Text kSameResultFiles =
    QT_TRANSLATE_NOOP("lanvik", "標準出力ファイルと標準エラーファイルが同じです");
inline constexpr Text kResultIsSettingsFile =
    QT_TRANSLATE_NOOP("lanvik", "設定ファイルは出力ファイルにできません");
inline constexpr Text kResultIsProgram =
    QT_TRANSLATE_NOOP("lanvik", "Lanvik 本体は出力ファイルにできません");

// The command line.
inline constexpr Text kAppDescription = QT_TRANSLATE_NOOP(
    "lanvik", "コマンドラインのプログラムを選び、オプションをつけて実行するランチャー");
inline constexpr Text kOptionHelp = QT_TRANSLATE_NOOP("lanvik", "使い方を表示する");
inline constexpr Text kOptionVersion = QT_TRANSLATE_NOOP("lanvik", "バージョンを表示する");
inline constexpr Text kOptionSettings = QT_TRANSLATE_NOOP(
    "lanvik", "設定ファイル FILE を使う（ふだんはプログラムの隣か ~/.config/lanvik）");
inline constexpr Text kOptionVerbose = QT_TRANSLATE_NOOP(
    "lanvik", "経過を標準エラーに出す（待機中のウィンドウを使わなかった理由など）");
inline constexpr Text kNoDisplay = QT_TRANSLATE_NOOP(
    "lanvik",
    "lanvik: ディスプレイに接続できません（DISPLAY か WAYLAND_DISPLAY を確かめてください）");
// Start-up short of memory (the address space it may have) or of a thread (the processes the
// user may have).
inline constexpr Text kNoMemory = QT_TRANSLATE_NOOP(
    "lanvik",
    "lanvik: メモリが足りないため起動できません（ulimit -v などメモリの上限を確かめてください）");
inline constexpr Text kNoThread =
    QT_TRANSLATE_NOOP("lanvik",
                      "lanvik: スレッドを作れないため起動できません（ulimit -u "
                      "などプロセス数の上限を確かめてください）");

// A session bus that takes the connection and never answers: Lanvik starts without it.
inline constexpr Text kSilentBus = QT_TRANSLATE_NOOP(
    "lanvik",
    "lanvik: セッションバスが応答しません。デスクトップ通知と支援技術なしで起動します"
    "（DBUS_SESSION_BUS_ADDRESS を確かめてください）");

// The spare (lanvik --spare), which waits on the session bus.
inline constexpr Text kSpareNotServing = QT_TRANSLATE_NOOP(
    "lanvik",
    "lanvik: 待機できません（セッションバスがないか、ほかの Lanvik がすでに待機しています）");

// Why a spare does not serve a call: the `lanvik` command then starts the window cold, and
// `lanvik --verbose` tells it.
inline constexpr Text kNotServedOtherUser =
    QT_TRANSLATE_NOOP("lanvik", "ほかのユーザーからの呼び出しです");
inline constexpr Text kNotServedWoken =
    QT_TRANSLATE_NOOP("lanvik", "すでにウィンドウを開いています");
inline constexpr Text kNotServedBusy =
    QT_TRANSLATE_NOOP("lanvik", "ほかの呼び出しに応えているところです");
inline constexpr Text kNotServedNotWaiting =
    QT_TRANSLATE_NOOP("lanvik", "この呼び出し元には表示の約束をしていません");
inline constexpr Text kNotServedReplaced = QT_TRANSLATE_NOOP(
    "lanvik", "プログラムファイル %1 が起動後に置き換えられました。新しいプログラムと交代します");
inline constexpr Text kNotServedProgramDir =
    QT_TRANSLATE_NOOP("lanvik", "プログラムのフォルダーが違います（待機中: %1、呼び出し元: %2）");
inline constexpr Text kNotServedSettings =
    QT_TRANSLATE_NOOP("lanvik", "設定ファイルが違います（待機中: %1、呼び出し元: %2）");
inline constexpr Text kNotServedWindow =
    QT_TRANSLATE_NOOP("lanvik", "%1 が違います（待機中: %2、呼び出し元: %3）");
inline constexpr Text kNotServedNoFolder = QT_TRANSLATE_NOOP(
    "lanvik", "呼び出し元の作業フォルダーがわかりません（削除されたフォルダーかもしれません）");
inline constexpr Text kNotServedFolderGone =
    QT_TRANSLATE_NOOP("lanvik", "作業フォルダー %1 がありません");
inline constexpr Text kNotServedNotAFolder =
    QT_TRANSLATE_NOOP("lanvik", "%1 はフォルダーではありません");
inline constexpr Text kNotServedFolderShut =
    QT_TRANSLATE_NOOP("lanvik", "作業フォルダー %1 に入れません: %2");
// A value that is not set, in those texts.
inline constexpr Text kNotSet = QT_TRANSLATE_NOOP("lanvik", "なし");
// What a spare logs (lanvik.spare) when it is woken.
inline constexpr Text kSpareWoken =
    QT_TRANSLATE_NOOP("lanvik", "待機中のウィンドウを表示します（%1、作業フォルダー %2）");

// A failed write of the settings file: the file's path follows, then on a line of its own why.
inline constexpr Text kCannotWriteSettings =
    QT_TRANSLATE_NOOP("lanvik", "設定ファイルに書き込めません: ");

// Why a write of the settings file failed, and what becomes of the change.
inline constexpr Text kKeptForTheNextWrite =
    QT_TRANSLATE_NOOP("lanvik", "変更は覚えておき、次に書き込めたときに保存します");
inline constexpr Text kUnsavedAtEnd =
    QT_TRANSLATE_NOOP("lanvik", "保存できなかった変更があります。終了すると失われます: ");
inline constexpr Text kWhyLocked = QT_TRANSLATE_NOOP(
    "lanvik", "ほかのプログラムが設定ファイルを使っていて、1 秒待っても空きませんでした");
inline constexpr Text kWhyUnreadable =
    QT_TRANSLATE_NOOP("lanvik", "今のファイルを読み込めないので、上書きしません");
inline constexpr Text kWhyEncoding = QT_TRANSLATE_NOOP(
    "lanvik", "ファイルの文字コードでは表せない文字があります（その値は保存されません）");
inline constexpr Text kWhyNoPermission = QT_TRANSLATE_NOOP("lanvik", "書き込む権限がありません");
inline constexpr Text kWhyReadOnly = QT_TRANSLATE_NOOP("lanvik", "読み取り専用のディスクです");
inline constexpr Text kWhyDiskFull = QT_TRANSLATE_NOOP("lanvik", "ディスクの空きがありません");
inline constexpr Text kWhyQuota =
    QT_TRANSLATE_NOOP("lanvik", "ディスクの使用量の上限を超えています");
inline constexpr Text kWhyIoError = QT_TRANSLATE_NOOP("lanvik", "ディスクの読み書きに失敗しました");
inline constexpr Text kWhyNoFolder = QT_TRANSLATE_NOOP("lanvik", "フォルダーが見つかりません");
inline constexpr Text kWhyLinkLoop = QT_TRANSLATE_NOOP("lanvik", "リンクをたどれません");
inline constexpr Text kWhyTooManyFiles =
    QT_TRANSLATE_NOOP("lanvik", "開いているファイルが多すぎます");
// Any other failure: the step, then the error number.
inline constexpr Text kWhyStepFailed =
    QT_TRANSLATE_NOOP("lanvik", "%1に失敗しました（エラー番号 %2）");
inline constexpr Text kStepPath = QT_TRANSLATE_NOOP("lanvik", "ファイルの場所の確認");
inline constexpr Text kStepLock = QT_TRANSLATE_NOOP("lanvik", "ファイルのロック");
inline constexpr Text kStepPermission = QT_TRANSLATE_NOOP("lanvik", "書き込む権限の確認");
inline constexpr Text kStepCreate = QT_TRANSLATE_NOOP("lanvik", "新しいファイルの作成");
inline constexpr Text kStepWrite = QT_TRANSLATE_NOOP("lanvik", "新しいファイルへの書き込み");
inline constexpr Text kStepOwner = QT_TRANSLATE_NOOP("lanvik", "所有者とアクセス権の設定");
inline constexpr Text kStepFlush = QT_TRANSLATE_NOOP("lanvik", "ディスクへの書き出し");
inline constexpr Text kStepRename = QT_TRANSLATE_NOOP("lanvik", "ファイルの置き換え");
// A text with a line break or a NUL, which one line of the settings file cannot hold.
inline constexpr Text kLineBreakInExecutable =
    QT_TRANSLATE_NOOP("lanvik", "改行を含む名前は実行ファイル名に使えません");
inline constexpr Text kLineBreakInOption =
    QT_TRANSLATE_NOOP("lanvik", "オプションに改行は使えません");
inline constexpr Text kLineBreakInSetting =
    QT_TRANSLATE_NOOP("lanvik", "改行を含む値は設定できません");

// Messages of a run: the path comes first.
inline constexpr Text kCannotCreate = QT_TRANSLATE_NOOP("lanvik", "を作成できませんでした");
inline constexpr Text kHandleError = QT_TRANSLATE_NOOP("lanvik", "のエラーです");
// A command line that cannot be split into words: the command line and ": " come first.
inline constexpr Text kQuoteLeftOpen = QT_TRANSLATE_NOOP("lanvik", "引用符 %1 が閉じていません");
inline constexpr Text kBackslashAtEnd =
    QT_TRANSLATE_NOOP("lanvik", "最後の \\ のあとに文字がありません");

// How a run ended, in a desktop notification: the program's name, then the status or signal
// (its number and name, kSignal) and the seconds it ran.
inline constexpr Text kEndedWithStatus = QT_TRANSLATE_NOOP("lanvik", "%1: 終了コード %2（%3 秒）");
inline constexpr Text kEndedBySignal =
    QT_TRANSLATE_NOOP("lanvik", "%1: シグナル %2 で終了しました（%3 秒）");
inline constexpr Text kStillRunning =
    QT_TRANSLATE_NOOP("lanvik", "%1: %2 秒たっても終わっていません");

// Where a run's output went, below the command line of the notification, when the result files
// are not shown (View off): the file's path.
inline constexpr Text kOutputIsIn = QT_TRANSLATE_NOOP("lanvik", "出力は %1 にあります");
inline constexpr Text kErrorsAreIn = QT_TRANSLATE_NOOP("lanvik", "エラー出力は %1 にあります");
// A signal: its number, then its name.
inline constexpr Text kSignal = QT_TRANSLATE_NOOP("lanvik", "%1 (%2)");

// Result viewing: the editor command comes first.
inline constexpr Text kNotFound = QT_TRANSLATE_NOOP("lanvik", " が見つかりません");

// An editor that could not be started, or that ended at once with a failure: the editor
// command, how it ended (kEditorStatus, kEditorSignal), and on a line of its own the result
// file it was to show (kResultFileIs).
inline constexpr Text kEditorFailed =
    QT_TRANSLATE_NOOP("lanvik", "%1 で結果を表示できませんでした（%2）");
inline constexpr Text kEditorStatus = QT_TRANSLATE_NOOP("lanvik", "終了コード %1");
inline constexpr Text kEditorSignal = QT_TRANSLATE_NOOP("lanvik", "シグナル %1");
inline constexpr Text kResultFileIs = QT_TRANSLATE_NOOP("lanvik", "結果のファイル: %1");

}  // namespace lanvik::texts
