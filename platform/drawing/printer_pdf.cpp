// The "pdf" driver: a PDF file with one page per printed page, each page a
// 1-bit stencil at the driver's resolution that paints the black dots, dot
// for dot on the paper.
//
// Port "FILE:" asks for the file when the document starts; any other port
// is the file name itself, never interpreted. The file is saved as the
// program saves its drawings (SaveFileSafely): the target is replaced only
// once the new file is complete, so a failed or aborted document leaves it
// as it was, and only a regular file is ever replaced: never a pipe, a
// device or a directory.
#include <sys/stat.h>

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QIODevice>
#include <QPageLayout>
#include <QPointer>
#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/drawing/internal/printer_internal.h"
#include "platform/system/file.h"
#include "platform/windowing/internal/dialog_internal.h"
#include "platform/windowing/internal/window_internal.h"

namespace platform::detail {

namespace {

bool IsFilePort(const std::string& port) {
    return QString::fromLatin1(port.c_str()).compare(QLatin1String("FILE:"), Qt::CaseInsensitive) ==
           0;
}

// A number in a PDF file: at most six decimals, no trailing zeros.
QByteArray Num(double v) {
    QByteArray text = QByteArray::number(v, 'f', 6);
    while (text.endsWith('0')) {
        text.chop(1);
    }
    if (text.endsWith('.')) {
        text.chop(1);
    }
    return text == "-0" ? QByteArray("0") : text;
}

// dots x 72 / dpi points, rounded down to a millionth: a reader that rounds
// the paper up to whole dots gets the paper's dots.
QByteArray PointsDown(int dots, int dpi) {
    const std::int64_t millionths = std::int64_t{dots} * 72 * 1000000 / dpi;
    return Num(static_cast<double>(millionths / 1000000) +
               static_cast<double>(millionths % 1000000) / 1e6);
}

// A text string of the document information, as UTF-16 in hex.
QByteArray TextString(const QString& text) {
    QByteArray out("<FEFF");
    for (const QChar c : text) {
        out += QByteArray::number(c.unicode() | 0x10000, 16).mid(1).toUpper();
    }
    return out + ">";
}

// Something other than a regular file at path (through symbolic links).
bool OtherThanAFile(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
}

// Writes to a file handle of ours, so that the PDF goes through the
// program's own saving.
class HandleDevice : public QIODevice {
  public:
    explicit HandleDevice(HFILE file) : file_(file) {
        open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }
    bool isSequential() const override { return true; }

  protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 length) override {
        qint64 done = 0;
        while (done < length) {
            const auto piece = static_cast<UINT>(std::min<qint64>(length - done, qint64{1} << 30));
            const UINT n = FileWrite(file_, data + done, piece);
            done += n;
            if (n != piece) {
                return done > 0 ? done : -1;
            }
        }
        return done;
    }

  private:
    HFILE file_;
};

// Writes the objects of a PDF file one after another and keeps their
// places for the cross-reference table.
class PdfFile {
  public:
    explicit PdfFile(QIODevice* out) : out_(out) {}

    bool Put(const QByteArray& bytes) {
        if (out_->write(bytes) != bytes.size()) {
            ok_ = false;
        }
        written_ += bytes.size();
        return ok_;
    }
    bool Object(int number, const QByteArray& body, const QByteArray& stream = QByteArray(),
                bool hasStream = false) {
        if (offsets_.size() <= static_cast<std::size_t>(number)) {
            offsets_.resize(static_cast<std::size_t>(number) + 1, -1);
        }
        offsets_[static_cast<std::size_t>(number)] = written_;
        QByteArray head = QByteArray::number(number) + " 0 obj\n" + body;
        if (!hasStream) {
            return Put(head + "\nendobj\n");
        }
        return Put(head + "\nstream\n") && Put(stream) && Put("\nendstream\nendobj\n");
    }
    bool Finish(int root, int info) {
        const qint64 xref = written_;
        QByteArray table = "xref\n0 " + QByteArray::number(offsets_.size()) + "\n";
        table += "0000000000 65535 f \n";
        for (std::size_t i = 1; i < offsets_.size(); ++i) {
            if (offsets_[i] < 0) {
                return false;
            }
            table += QByteArray::number(offsets_[i]).rightJustified(10, '0') + " 00000 n \n";
        }
        table += "trailer\n<< /Size " + QByteArray::number(offsets_.size()) + " /Root " +
                 QByteArray::number(root) + " 0 R /Info " + QByteArray::number(info) +
                 " 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
        return Put(table);
    }

  private:
    QIODevice* out_;
    qint64 written_ = 0;
    bool ok_ = true;
    std::vector<qint64> offsets_;
};

// Qt's PDF writer carries 1-bit pages as grey images, which readers smooth
// at their edges; a stencil mask painting the black dots prints dot for dot.
class PdfPrinter : public RasterPrinter {
  public:
    PdfPrinter(const PrinterSetup& setup, const std::string& port)
        : RasterPrinter(setup), port_(port) {}

  protected:
    int BeginDocument(const QString&) override {
        target_ = port_;
        if (IsFilePort(port_) && !AskOutputFile(&target_)) {
            return SP_USERABORT;
        }
        // The document starts, so that the job reports the failure, but no
        // page is drawn for a target that cannot take the file.
        refused_ = OtherThanAFile(target_);
        return 1;
    }

    int BeginPage() override { return refused_ ? SP_ERROR : 1; }

    int FinishDocument(const QString& name, const std::vector<StoredPage>& pages) override {
        if (pages.empty()) {
            return 1;  // nothing printed, nothing written
        }
        // Anything may have appeared there since the document started;
        // SaveFileSafely refuses what is no regular file as well.
        if (OtherThanAFile(target_)) {
            return SP_ERROR;
        }
        int result = SP_ERROR;
        const SaveResult saved = SaveFileSafely(target_, [&](HFILE handle) -> BOOL {
            HandleDevice out(handle);
            result = Write(&out, name, pages);
            return result > 0 ? TRUE : FALSE;
        });
        if (saved == SaveResult::Saved) {
            return 1;
        }
        return result < 0 ? result : SP_ERROR;
    }

    // One file holds one copy; whoever prints it asks for more.
    int GrantCopies(int) override { return 1; }

  private:
    int Write(QIODevice* file, const QString& name, const std::vector<StoredPage>& pages) {
        // Objects: 1 the catalogue, 2 the page tree, 3 the information, and
        // three for each page: the page, its contents, its image.
        constexpr int kCatalog = 1;
        constexpr int kPages = 2;
        constexpr int kInfo = 3;
        auto pageObject = [](std::size_t i) { return 4 + 3 * static_cast<int>(i); };
        constexpr double kInset = 0.01;
        const double pt = 72.0 / Setup().dpi;
        const PageGeometry& g = Geometry();
        PdfFile pdf(file);
        QByteArray kids;
        for (std::size_t i = 0; i < pages.size(); ++i) {
            kids += QByteArray::number(pageObject(i)) + " 0 R ";
        }
        bool ok = pdf.Put("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n") &&
                  pdf.Object(kCatalog, "<< /Type /Catalog /Pages 2 0 R >>") &&
                  pdf.Object(kPages, "<< /Type /Pages /Kids [ " + kids + "] /Count " +
                                         QByteArray::number(pages.size()) + " >>") &&
                  pdf.Object(kInfo, "<< /Title " + TextString(name) + " /Creator " +
                                        TextString(QStringLiteral("Quillmar")) + " >>");
        const QByteArray mediaBox = "[0 0 " + PointsDown(g.paper.width(), Setup().dpi) + " " +
                                    PointsDown(g.paper.height(), Setup().dpi) + "]";
        for (std::size_t i = 0; ok && i < pages.size(); ++i) {
            const StoredPage& page = pages[i];
            const int n = pageObject(i);
            // Inset by a hundredth of a dot, so that a reader's rounding never
            // spreads the image into the dots around it.
            const double bottom = g.paper.height() - g.printable.top() - page.size.height();
            const QByteArray contents = "q 0 g " + Num((page.size.width() - 2 * kInset) * pt) +
                                        " 0 0 " + Num((page.size.height() - 2 * kInset) * pt) +
                                        " " + Num((g.printable.left() + kInset) * pt) + " " +
                                        Num((bottom + kInset) * pt) + " cm /Page Do Q\n";
            ok = pdf.Object(n, "<< /Type /Page /Parent 2 0 R /MediaBox " + mediaBox +
                                   " /Resources << /XObject << /Page " + QByteArray::number(n + 2) +
                                   " 0 R >> /ProcSet [/PDF /ImageB] >> /Contents " +
                                   QByteArray::number(n + 1) + " 0 R >>") &&
                 pdf.Object(n + 1, "<< /Length " + QByteArray::number(contents.size()) + " >>",
                            contents, true) &&
                 pdf.Object(n + 2,
                            "<< /Type /XObject /Subtype /Image /Width " +
                                QByteArray::number(page.size.width()) + " /Height " +
                                QByteArray::number(page.size.height()) +
                                " /ImageMask true /BitsPerComponent 1 /Decode [0 1]"
                                " /Filter /FlateDecode /Length " +
                                QByteArray::number(page.rows.size()) + " >>",
                            page.rows, true);
            if (ok && !KeepGoing()) {
                return SP_APPABORT;
            }
        }
        ok = ok && pdf.Finish(kCatalog, kInfo);
        return ok ? 1 : SP_ERROR;
    }

    std::string port_;
    std::string target_;
    bool refused_ = false;
};

}  // namespace

PrinterSetup PdfDefaultSetup() {
    PrinterSetup setup;
    setup.layout = QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait, QMarginsF(),
                               QPageLayout::Inch);
    setup.dpi = 300;
    return setup;
}

std::vector<int> PdfResolutions() {
    return {72, 100, 150, 200, 300, 400, 600};
}

std::shared_ptr<PrinterSurface> MakePdfPrinter(const std::string& device, const std::string& port) {
    if (port.empty()) {
        return nullptr;  // no file named
    }
    PrinterSetup setup;
    if (!KeptSetup("pdf", device, &setup)) {
        setup = PdfDefaultSetup();
    }
    return std::make_shared<PdfPrinter>(setup, port);
}

bool AskOutputFile(std::string* path) {
    if (TestMode()) {
        return TakeScriptedOutputFile(path);
    }
    QPointer<QFileDialog> dialog =
        new QFileDialog(QApplication::activeWindow(), QStringLiteral("Print To File"), QString(),
                        QStringLiteral("PDF files (*.pdf)"));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setDefaultSuffix(QStringLiteral("pdf"));
    // Qt's own dialog runs in our loop like every other dialog of ours.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setWindowModality(Qt::ApplicationModal);
    bool done = false;
    int result = QDialog::Rejected;
    QObject::connect(dialog, &QDialog::finished, [&](int r) {
        result = r;
        done = true;
    });
    dialog->open();
    RunModalLoop([&] { return done || dialog.isNull(); });
    bool chosen = false;
    if (!dialog.isNull()) {
        const QStringList files = dialog->selectedFiles();
        if (result == QDialog::Accepted && !files.isEmpty()) {
            *path = QFile::encodeName(files.first()).toStdString();
            chosen = !path->empty();
        }
        dialog->hide();
        dialog->deleteLater();
    }
    return chosen;
}

}  // namespace platform::detail
