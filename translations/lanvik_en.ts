<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="ja">
<context>
    <name>lanvik</name>
    <message>
        <source>実行ファイル</source>
        <translation>Program</translation>
    </message>
    <message>
        <source>追加（&amp;A）</source>
        <translation>&amp;Add</translation>
    </message>
    <message>
        <source>修正(&amp;M)</source>
        <translation>&amp;Modify</translation>
    </message>
    <message>
        <source>オプション</source>
        <translation>Options</translation>
    </message>
    <message>
        <source>参照（&amp;O）</source>
        <translation>Br&amp;owse</translation>
    </message>
    <message>
        <source>実行(&amp;G)</source>
        <translation>&amp;Run</translation>
    </message>
    <message>
        <source>設定（&amp;S）</source>
        <translation>&amp;Settings</translation>
    </message>
    <message>
        <source>終了（&amp;Q）</source>
        <translation>&amp;Quit</translation>
    </message>
    <message>
        <source>実行ファイルを指定</source>
        <translation>Choose the program to run</translation>
    </message>
    <message>
        <source>リストに実行ファイル名を追加</source>
        <translation>Add a program to the list</translation>
    </message>
    <message>
        <source>実行ファイル名の修正</source>
        <translation>Modify the selected program</translation>
    </message>
    <message>
        <source>出力結果をファイルにリダイレクト</source>
        <translation>Send the output to a file</translation>
    </message>
    <message>
        <source>出力結果を表示</source>
        <translation>Show the output</translation>
    </message>
    <message>
        <source>コマンドのオプションを指定</source>
        <translation>Type the program&apos;s options</translation>
    </message>
    <message>
        <source>オプション文字列の後ろに選択したファイル名を入れる</source>
        <translation>Add the names of picked files to the end of the options</translation>
    </message>
    <message>
        <source>実行ファイルにオプションをつけて実行</source>
        <translation>Run the program with the options</translation>
    </message>
    <message>
        <source>各種設定を行う</source>
        <translation>Change the settings</translation>
    </message>
    <message>
        <source>終了</source>
        <translation>Quit</translation>
    </message>
    <message>
        <source>出力結果を%1に出力</source>
        <translation>Send the output to %1</translation>
    </message>
    <message>
        <source>出力結果を%1で表示</source>
        <translation>Show the output with %1</translation>
    </message>
    <message>
        <source>実行ファイルの選択</source>
        <translation>Choose a program</translation>
    </message>
    <message>
        <source>実行ファイルの修正</source>
        <translation>Modify the program</translation>
    </message>
    <message>
        <source>参照（&amp;S）</source>
        <translation>&amp;Browse</translation>
    </message>
    <message>
        <source>決定(&amp;Y)</source>
        <translation>&amp;OK</translation>
    </message>
    <message>
        <source>中止（&amp;N）</source>
        <translation>&amp;Cancel</translation>
    </message>
    <message>
        <source>すべてのファイル(*.*)|*.*</source>
        <translation>All files (*.*)|*.*</translation>
    </message>
    <message>
        <source>COMMON は実行ファイル名に使えません</source>
        <translation>COMMON cannot be the name of a program</translation>
    </message>
    <message>
        <source>Lanvik 設定</source>
        <translation>Lanvik Settings</translation>
    </message>
    <message>
        <source>標準出力ファイル</source>
        <translation>Output file</translation>
    </message>
    <message>
        <source>エラー出力ファイル</source>
        <translation>Error file</translation>
    </message>
    <message>
        <source>エディター</source>
        <translation>Editor</translation>
    </message>
    <message>
        <source>参照(&amp;T)</source>
        <translation>Bro&amp;wse</translation>
    </message>
    <message>
        <source>参照（&amp;E）</source>
        <translation>Brow&amp;se</translation>
    </message>
    <message>
        <source>決定（&amp;Y）</source>
        <translation>&amp;OK</translation>
    </message>
    <message>
        <source>すべての項目を入力してください</source>
        <translation>Please fill in every field</translation>
    </message>
    <message>
        <source>標準出力ファイルと標準エラーファイルが同じです</source>
        <translation>The output file and the error file are the same</translation>
    </message>
    <message>
        <source>設定ファイルは出力ファイルにできません</source>
        <translation>The settings file cannot be a result file</translation>
    </message>
    <message>
        <source>Lanvik 本体は出力ファイルにできません</source>
        <translation>Lanvik itself cannot be a result file</translation>
    </message>
    <message>
        <source>コマンドラインのプログラムを選び、オプションをつけて実行するランチャー</source>
        <translation>A launcher that runs a command-line program of your choice with its options</translation>
    </message>
    <message>
        <source>使い方を表示する</source>
        <translation>Show this help</translation>
    </message>
    <message>
        <source>バージョンを表示する</source>
        <translation>Show the version</translation>
    </message>
    <message>
        <source>設定ファイル FILE を使う（ふだんはプログラムの隣か ~/.config/lanvik）</source>
        <translation>Use the settings file FILE (normally the one beside the program, or in ~/.config/lanvik)</translation>
    </message>
    <message>
        <source>lanvik: ディスプレイに接続できません（DISPLAY か WAYLAND_DISPLAY を確かめてください）</source>
        <translation>lanvik: cannot connect to a display (check DISPLAY or WAYLAND_DISPLAY)</translation>
    </message>
    <message>
        <source>lanvik: セッションバスが応答しません。デスクトップ通知と支援技術なしで起動します（DBUS_SESSION_BUS_ADDRESS を確かめてください）</source>
        <translation>lanvik: the session bus does not answer; starting without desktop notifications and assistive technologies (check DBUS_SESSION_BUS_ADDRESS)</translation>
    </message>
    <message>
        <source>lanvik: 待機できません（セッションバスがないか、ほかの Lanvik がすでに待機しています）</source>
        <translation>lanvik: cannot wait as a spare (there is no session bus, or another Lanvik is waiting already)</translation>
    </message>
    <message>
        <source>設定ファイルに書き込めません: </source>
        <translation>Cannot write the settings file: </translation>
    </message>
    <message>
        <source>変更は覚えておき、次に書き込めたときに保存します</source>
        <translation>The change is kept and saved with the next write that succeeds</translation>
    </message>
    <message>
        <source>保存できなかった変更があります。終了すると失われます: </source>
        <translation>Some changes could not be saved; they are lost when Lanvik ends: </translation>
    </message>
    <message>
        <source>ほかのプログラムが設定ファイルを使っていて、1 秒待っても空きませんでした</source>
        <translation>Another program is using the settings file and did not let go of it within a second</translation>
    </message>
    <message>
        <source>今のファイルを読み込めないので、上書きしません</source>
        <translation>The file as it is cannot be read, so it is not written over</translation>
    </message>
    <message>
        <source>ファイルの文字コードでは表せない文字があります（その値は保存されません）</source>
        <translation>Some characters cannot be written in the file&apos;s encoding (those values are not saved)</translation>
    </message>
    <message>
        <source>書き込む権限がありません</source>
        <translation>No permission to write it</translation>
    </message>
    <message>
        <source>読み取り専用のディスクです</source>
        <translation>The disk is read-only</translation>
    </message>
    <message>
        <source>ディスクの空きがありません</source>
        <translation>The disk is full</translation>
    </message>
    <message>
        <source>ディスクの使用量の上限を超えています</source>
        <translation>The disk quota is used up</translation>
    </message>
    <message>
        <source>ディスクの読み書きに失敗しました</source>
        <translation>Reading or writing the disk failed</translation>
    </message>
    <message>
        <source>フォルダーが見つかりません</source>
        <translation>The folder was not found</translation>
    </message>
    <message>
        <source>リンクをたどれません</source>
        <translation>The links cannot be followed</translation>
    </message>
    <message>
        <source>開いているファイルが多すぎます</source>
        <translation>Too many files are open</translation>
    </message>
    <message>
        <source>%1に失敗しました（エラー番号 %2）</source>
        <translation>%1 failed (error number %2)</translation>
    </message>
    <message>
        <source>ファイルの場所の確認</source>
        <translation>Checking the file&apos;s place</translation>
    </message>
    <message>
        <source>ファイルのロック</source>
        <translation>Locking the file</translation>
    </message>
    <message>
        <source>書き込む権限の確認</source>
        <translation>Checking the permission to write</translation>
    </message>
    <message>
        <source>新しいファイルの作成</source>
        <translation>Creating the new file</translation>
    </message>
    <message>
        <source>新しいファイルへの書き込み</source>
        <translation>Writing the new file</translation>
    </message>
    <message>
        <source>所有者とアクセス権の設定</source>
        <translation>Setting the owner and the permissions</translation>
    </message>
    <message>
        <source>ディスクへの書き出し</source>
        <translation>Flushing to the disk</translation>
    </message>
    <message>
        <source>ファイルの置き換え</source>
        <translation>Replacing the file</translation>
    </message>
    <message>
        <source>改行を含む名前は実行ファイル名に使えません</source>
        <translation>A program&apos;s name cannot hold a line break</translation>
    </message>
    <message>
        <source>オプションに改行は使えません</source>
        <translation>The options cannot hold a line break</translation>
    </message>
    <message>
        <source>改行を含む値は設定できません</source>
        <translation>A setting cannot hold a line break</translation>
    </message>
    <message>
        <source>を作成できませんでした</source>
        <translation> could not be created</translation>
    </message>
    <message>
        <source>のエラーです</source>
        <translation>: cannot be made the output of the program</translation>
    </message>
    <message>
        <source>引用符 %1 が閉じていません</source>
        <translation>The quote %1 is not closed</translation>
    </message>
    <message>
        <source>最後の \ のあとに文字がありません</source>
        <translation>Nothing follows the last \</translation>
    </message>
    <message>
        <source>%1: 終了コード %2（%3 秒）</source>
        <translation>%1: exit status %2 (%3 s)</translation>
    </message>
    <message>
        <source>%1: シグナル %2 で終了しました（%3 秒）</source>
        <translation>%1: ended by signal %2 (%3 s)</translation>
    </message>
    <message>
        <source>%1: %2 秒たっても終わっていません</source>
        <translation>%1: still running after %2 s</translation>
    </message>
    <message>
        <source>出力は %1 にあります</source>
        <translation>The output is in %1</translation>
    </message>
    <message>
        <source>エラー出力は %1 にあります</source>
        <translation>The error output is in %1</translation>
    </message>
    <message>
        <source>%1 (%2)</source>
        <translation>%1 (%2)</translation>
    </message>
    <message>
        <source> が見つかりません</source>
        <translation> was not found</translation>
    </message>
    <message>
        <source>%1 で結果を表示できませんでした（%2）</source>
        <translation>%1 could not show the result (%2)</translation>
    </message>
    <message>
        <source>終了コード %1</source>
        <translation>exit status %1</translation>
    </message>
    <message>
        <source>シグナル %1</source>
        <translation>signal %1</translation>
    </message>
    <message>
        <source>結果のファイル: %1</source>
        <translation>Result file: %1</translation>
    </message>
    <message>
        <source>シェル（/bin/sh）経由で実行するときにはチェックをする</source>
        <translation>Check to run the line through the shell (/bin/sh)</translation>
    </message>
    <message>
        <source>選んだファイル名をいつも引用符で囲む</source>
        <translation>Always quote the picked file names</translation>
    </message>
    <message>
        <source>実行ファイル|*.exe;*.com;*.bat;*.pif|すべてのファイル(*.*)|*.*</source>
        <translation>Programs|*.exe;*.com;*.bat;*.pif|All files (*.*)|*.*</translation>
    </message>
    <message>
        <source>実行ファイル|*.exe;*.com|すべてのファイル(*.*)|*.*</source>
        <translation>Programs|*.exe;*.com|All files (*.*)|*.*</translation>
    </message>
    <message>
        <source>NOTEPAD.EXE はこのシステムにないので、結果のファイルはデスクトップの既定のアプリ（xdg-open）で開きます</source>
        <translation>There is no NOTEPAD.EXE on this system: the result files open in the desktop&apos;s default application (xdg-open)</translation>
    </message>
    <message>
        <source>&amp;COM</source>
        <translation>&amp;COM</translation>
    </message>
    <message>
        <source>ST&amp;D</source>
        <translation>ST&amp;D</translation>
    </message>
    <message>
        <source>&amp;ERR</source>
        <translation>&amp;ERR</translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation>&amp;View</translation>
    </message>
    <message>
        <source>&amp;LFN</source>
        <translation>&amp;LFN</translation>
    </message>
    <message>
        <source>実行ファイル名</source>
        <translation>Program</translation>
    </message>
    <message>
        <source>参照(&amp;R)</source>
        <translation>B&amp;rowse</translation>
    </message>
    <message>
        <source>経過を標準エラーに出す（待機中のウィンドウを使わなかった理由など）</source>
        <translation>Tell on standard error what happens (such as why no waiting window was used)</translation>
    </message>
    <message>
        <source>ほかのユーザーからの呼び出しです</source>
        <translation>The call comes from another user</translation>
    </message>
    <message>
        <source>すでにウィンドウを開いています</source>
        <translation>A window is open already</translation>
    </message>
    <message>
        <source>ほかの呼び出しに応えているところです</source>
        <translation>Another call is being answered</translation>
    </message>
    <message>
        <source>この呼び出し元には表示の約束をしていません</source>
        <translation>No window was promised to this caller</translation>
    </message>
    <message>
        <source>プログラムファイル %1 が起動後に置き換えられました。新しいプログラムと交代します</source>
        <translation>The program file %1 was replaced after the start; the new program takes over</translation>
    </message>
    <message>
        <source>プログラムのフォルダーが違います（待機中: %1、呼び出し元: %2）</source>
        <translation>The program folder differs (waiting: %1, caller: %2)</translation>
    </message>
    <message>
        <source>設定ファイルが違います（待機中: %1、呼び出し元: %2）</source>
        <translation>The settings file differs (waiting: %1, caller: %2)</translation>
    </message>
    <message>
        <source>%1 が違います（待機中: %2、呼び出し元: %3）</source>
        <translation>%1 differs (waiting: %2, caller: %3)</translation>
    </message>
    <message>
        <source>呼び出し元の作業フォルダーがわかりません（削除されたフォルダーかもしれません）</source>
        <translation>The caller&apos;s working folder is unknown (it may have been deleted)</translation>
    </message>
    <message>
        <source>作業フォルダー %1 がありません</source>
        <translation>The working folder %1 does not exist</translation>
    </message>
    <message>
        <source>%1 はフォルダーではありません</source>
        <translation>%1 is not a folder</translation>
    </message>
    <message>
        <source>作業フォルダー %1 に入れません: %2</source>
        <translation>Cannot enter the working folder %1: %2</translation>
    </message>
    <message>
        <source>なし</source>
        <translation>none</translation>
    </message>
    <message>
        <source>待機中のウィンドウを表示します（%1、作業フォルダー %2）</source>
        <translation>Showing the waiting window (%1, working folder %2)</translation>
    </message>
    <message>
        <source>lanvik: メモリが足りないため起動できません（ulimit -v などメモリの上限を確かめてください）</source>
        <translation>lanvik: cannot start for want of memory (check the limits of memory, such as ulimit -v)</translation>
    </message>
    <message>
        <source>lanvik: スレッドを作れないため起動できません（ulimit -u などプロセス数の上限を確かめてください）</source>
        <translation>lanvik: cannot start, as no thread can be made (check the limits of processes, such as ulimit -u)</translation>
    </message>
</context>
</TS>
