// The texts and captions of the start-up boxes (CP932 in the engine build).
#pragma once

#define ADV_CAPTION_FOLDER_NAME "エラー フォルダー名"
#define ADV_TEXT_FOLDER_TOO_LONG \
  "フォルダー名が長すぎます。フォルダー名を短くするか、フォルダー階層の浅い場所へ移動し、起動してください。"
// Needs one string argument for its %s, shown under the message; the wording sends the user to the
// ? marks in that string.
#define ADV_TEXT_FOLDER_NOT_SJIS                                                    \
  "フォルダー名に SHIFT-JIS 以外の文字コードが入っています。\nSHIFT-JISの文字コード以外を削除(下記の ? の辺り)、\nまたは、インストール先を変更して起動してください。\n\n%s"

#define ADV_CAPTION_STARTUP_ERROR "起動エラー"
// The bracketed code tells apart boxes with the same wording: 0001 is a missing version file, 0002
// an unreadable one, 0003 one without entries. 0004, 0006 and 0007 match the return values of
// AdvVersionInfoTake, so change both together.
#define ADV_TEXT_VERSION_0001 "ファイル情報が見つかりませんでした。[0x0001]"
#define ADV_TEXT_VERSION_0002 "ファイル情報が見つかりませんでした。[0x0002]"
#define ADV_TEXT_VERSION_0003 "ファイル情報が見つかりませんでした。[0x0003]"
#define ADV_TEXT_VERSION_0004 "ファイル情報に会社名が見つかりませんでした。[0x0004]"
#define ADV_TEXT_VERSION_0006 "ファイル情報に製品名が見つかりませんでした。[0x0006]"
#define ADV_TEXT_VERSION_0007 "ファイル情報に実行ファイル名が見つかりませんでした。[0x0007]"

#define ADV_CAPTION_STALE "検証結果"
#define ADV_TEXT_STALE "スクリプトファイルが更新されています。\nシステムデータ/セーブデータを削除しますか？"
#define ADV_CAPTION_UNEXPECTED "予期せぬエラー"
#define ADV_TEXT_DELETE_FAILED "データの削除に失敗しました。\n手動で削除してください。"

#define ADV_CAPTION_REPORT "エラー報告"
#define ADV_TEXT_CONFIG_SAVE_FAILED "コンフィグ情報の保存に失敗しました。\n%s"

#define ADV_CAPTION_FROM_DISC "ディスクメディアドライブからの起動"
#define ADV_CAPTION_FROM_SYSTEM "システムフォルダからの起動"
// Takes the folder as its one %s, as does the failure text below.
#define ADV_TEXT_SAVE_FOLDER_AT "セーブフォルダを %s に作成します。"
#define ADV_TEXT_SAVE_FOLDER_FAILED \
  "セーブフォルダの作成に失敗しました。\nフォルダの指定先を確認してください。\n%s"

#define ADV_TEXT_FIRST_START "初起動時のウインドウモードを設定します。"
#define ADV_TEXT_FIRST_START_FULL "フルスクリーンでゲームを開始する。"
#define ADV_LABEL_FULL_SCREEN "フルスクリーン"
#define ADV_LABEL_WINDOW "ウインドウ"
