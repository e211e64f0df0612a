// The dialog templates of the document setup, grid, value, text and about
// dialogs, and the identifiers their procedures find the controls by.
#pragma once

// "SetDocDlgBox": the sheets, the sheet size and the printer page margins.
inline constexpr int kSheetWidthEdit = 128;
inline constexpr int kSheetHeightEdit = 129;
inline constexpr int kMaxWidthText = 130;
inline constexpr int kMaxHeightText = 131;
inline constexpr int kSheetsEdit = 132;
inline constexpr int kUsePrinterPageBox = 133;
inline constexpr int kMarginTopEdit = 134;
inline constexpr int kMarginRightEdit = 135;
inline constexpr int kMarginLeftEdit = 136;
inline constexpr int kMarginBottomEdit = 137;
inline constexpr int kPrinterPageNote = 138;
inline constexpr int kUsePageMarginsBox = 139;

// "SetGridsDlgBox": per row an edit and six radio buttons, one per column.
inline constexpr int kGridsEdit = 17;
inline constexpr int kLineGridsEdit = 18;
inline constexpr int kSnapEdit = 19;
inline constexpr int kGridsFirstRadio = 33;      // to 38
inline constexpr int kLineGridsFirstRadio = 49;  // to 54
inline constexpr int kSnapFirstRadio = 65;       // to 70
inline constexpr int kGridColumns = 6;

// "ValueDlgBox".
inline constexpr int kValuePrompt = 192;
inline constexpr int kValueEdit = 193;

// "EditTextDlgBox".
inline constexpr int kTextEdit = 81;
inline constexpr int kTextCut = 82;
inline constexpr int kTextCopy = 83;
inline constexpr int kTextPaste = 84;
inline constexpr int kTextClear = 85;

// "AboutDlgBox": its only button is 1; the rest only show.
inline constexpr int kAboutIcon = 300;
inline constexpr int kAboutName = 301;
inline constexpr int kAboutFirstLine = 302;  // to 304

void RegisterDialogTemplates();
