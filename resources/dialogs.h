// The dialog templates of the grid, value, text and about dialogs, and the
// identifiers their procedures find the controls by.
#pragma once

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
