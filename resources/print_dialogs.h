// The templates of the Print dialog and of the printing progress dialog,
// and the identifiers their procedures find the controls by.
#pragma once

// "PrintDlgBox".
inline constexpr int kPrintPageBorders = 160;
inline constexpr int kPrintSheetBorders = 161;
inline constexpr int kPrintCopiesEdit = 164;
inline constexpr int kPrintDraft = 165;
inline constexpr int kPrintSheetNumbers = 166;
inline constexpr int kPrintPageNumbers = 167;
inline constexpr int kPrintUsePageMargins = 168;
inline constexpr int kPrintAllSheets = 169;
inline constexpr int kPrintCurrentSheet = 170;
inline constexpr int kPrintSelectedSheet = 171;
inline constexpr int kPrintSheetRange = 172;
inline constexpr int kPrintFromEdit = 173;
inline constexpr int kPrintToEdit = 174;
inline constexpr int kPrintPagesField = 175;
inline constexpr int kPrintPageSizeField = 176;
inline constexpr int kPrintPrinterField = 177;
inline constexpr int kPrintSheetSizeField = 178;

// "PrintingDlgBox".
inline constexpr int kPrintingFileName = 144;
inline constexpr int kPrintingPage = 145;
inline constexpr int kPrintingSheet = 146;

void RegisterPrintDialogTemplates();
