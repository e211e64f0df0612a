// What the printer drivers share. Not for the program.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QPageLayout>
#include <QRect>
#include <QSize>
#include <QString>
#include <memory>
#include <string>
#include <vector>

#include "platform/drawing/gdi.h"
#include "platform/drawing/internal/gdi_internal.h"
#include "platform/handles.h"

class QPrinter;

namespace platform::detail {

// Escape results of a failed job, as the platform numbers them.
inline constexpr int SP_ERROR = -1;
inline constexpr int SP_APPABORT = -2;
inline constexpr int SP_USERABORT = -3;
inline constexpr int SP_OUTOFMEMORY = -5;

// What a driver prints with: the paper, its orientation and margins (the
// part that cannot be printed), and the resolution.
struct PrinterSetup {
    QPageLayout layout;
    int dpi = 300;
};

// The page geometry of a setup in dots: the paper, and the printable
// area within it.
struct PageGeometry {
    QSize paper;
    QRect printable;
};
PageGeometry GeometryOf(const PrinterSetup& setup);
// True for a setup the drivers can print with: paper and printable area in
// 16-bit dots, the resolution lowered when the paper needs it.
bool UsableSetup(PrinterSetup* setup);

// The setup chosen in a driver's setup dialog during this run, if any.
bool KeptSetup(const std::string& driver, const std::string& device, PrinterSetup* out);

// A finished page as the drivers keep it until the document ends: one bit
// per dot, 0 black and 1 white, rows padded to whole bytes, the first dot
// in the high bit; the rows compressed as one zlib stream.
struct StoredPage {
    QSize size;
    QByteArray rows;
};
// The page as a 1-bit image whose colour table is black, white; null when
// it cannot be made.
QImage UnpackPage(const StoredPage& page);

// A printer whose pages our own drawing layer paints at the printer's
// resolution, one band per page, monochrome. The document's pages are kept
// until ENDDOC, so that an aborted document (ABORTDOC, or the surface
// deleted with the document open) leaves nothing behind.
class RasterPrinter : public PrinterSurface {
  public:
    explicit RasterPrinter(const PrinterSetup& setup);

    QImage* Page() override;
    int DeviceCaps(int index) override;
    int Escape(int escape, int inCount, const void* in, void* out) override;
    bool Monochrome() const override { return true; }
    void Attached(HDC hdc) override { hdc_ = hdc; }

  protected:
    // STARTDOC: positive to go on.
    virtual int BeginDocument(const QString& name) = 0;
    // NEXTBAND as a page starts: positive to draw it.
    virtual int BeginPage() { return 1; }
    // ENDDOC: the pages in order; positive when they went out.
    virtual int FinishDocument(const QString& name, const std::vector<StoredPage>& pages) = 0;
    // SETCOPYCOUNT: the count granted.
    virtual int GrantCopies(int asked) = 0;

    // Asks the program's abort procedure (if it handed one); false to stop.
    // ABORTDOC asked meanwhile stops too.
    bool KeepGoing();
    const PrinterSetup& Setup() const { return setup_; }
    const PageGeometry& Geometry() const { return geometry_; }
    int Copies() const { return copies_; }

  private:
    int NextBand(RECT* band);
    int EndDocument();
    void Abandon();

    PrinterSetup setup_;
    PageGeometry geometry_;
    HDC hdc_;
    ABORTPROC abortProc_ = nullptr;
    bool docOpen_ = false;
    bool inPage_ = false;
    bool ending_ = false;      // inside ENDDOC, which may run the program's loop
    bool abortAsked_ = false;  // ABORTDOC while ending
    int copies_ = 1;
    QString docName_;
    QImage page_;
    std::vector<StoredPage> pages_;
};

// The drivers.
std::shared_ptr<PrinterSurface> MakePdfPrinter(const std::string& device, const std::string& port);
std::shared_ptr<PrinterSurface> MakeQueuePrinter(const std::string& device);
// What each prints with until its setup dialog changes it.
PrinterSetup PdfDefaultSetup();
bool QueueDefaultSetup(const std::string& queue, PrinterSetup* out);
// The resolutions a driver offers in its setup dialog.
std::vector<int> PdfResolutions();
std::vector<int> QueueResolutions(const std::string& queue);

// A printer for the setup dialog, configured as the driver prints; null when
// the print server does not answer.
std::shared_ptr<QPrinter> MakeSetupPrinter(bool pdf, const std::string& queue);

// The PDF driver's question for its output file (port FILE:): false when
// cancelled. path is a file name in the system's encoding.
bool AskOutputFile(std::string* path);

// Test mode: answers scripted by the harness, taken in order. Without one
// the question is cancelled.
void ScriptOutputFile(const std::string& path);  // empty: Cancel
bool TakeScriptedOutputFile(std::string* path);
int OutputFileQuestions();
struct ScriptedSetup {
    bool ok = false;
    bool paper = false;  // a new paper size
    QSizeF paperInches;
    bool margins = false;  // new margins
    QMarginsF marginInches;
    int dpi = 0;  // 0 keeps the resolution
};
void ScriptSetup(const ScriptedSetup& answer);
int SetupDialogsShown();

// Back to a fresh run for the next test: no kept setups, no scripts, the
// default printer asked again.
void ResetPrinterState();

// The system's default printer is asked for once a run; this asks again at
// the next DefaultPrinterEntry (after WM_WININICHANGE or WM_DEVMODECHANGE).
void ForgetDefaultPrinterEntry();
// True while a question to the print server has not come back.
bool PrintServerQuestionPending();

}  // namespace platform::detail
