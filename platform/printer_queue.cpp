// The "cups" driver: the system's print queues through Qt's print support.
// The device name is the queue; CUPS_SERVER chooses the print server, as
// CUPS itself reads it.
//
// The pages are sent as one job at ENDDOC, each page image drawn dot for
// dot at the driver's resolution. Until then nothing reaches the queue, so
// ABORTDOC leaves no job behind.
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <algorithm>
#include <cstdlib>

#include "platform/internal/printer_internal.h"
#include "platform/printer.h"

namespace platform::detail {

namespace {

// The resolution asked of a queue that names none; also the one preferred
// among those it names.
constexpr int kPreferredDpi = 300;
// Above this a page image grows too large to draw.
constexpr int kMaxDpi = 600;
constexpr int kMaxCopies = 999;

QString QueueName(const std::string& queue) {
    return QString::fromUtf8(queue.data(), static_cast<qsizetype>(queue.size()));
}

QPrinterInfo FindQueue(const std::string& queue) {
    if (queue.empty()) {
        return QPrinterInfo();
    }
    return QPrinterInfo::printerInfo(QueueName(queue));
}

class QueuePrinter : public RasterPrinter {
  public:
    QueuePrinter(const PrinterSetup& setup, const std::string& queue)
        : RasterPrinter(setup), queue_(queue) {}

  protected:
    int BeginDocument(const QString&) override { return 1; }

    int FinishDocument(const QString& name, const std::vector<StoredPage>& pages) override {
        if (pages.empty()) {
            return 1;  // no job for a document without pages
        }
        if (!KeepGoing()) {
            return SP_APPABORT;  // nothing sent yet
        }
        const QPrinterInfo info = FindQueue(queue_);
        if (info.isNull()) {
            return SP_ERROR;
        }
        const PrinterSetup& setup = Setup();
        QPrinter printer(info, QPrinter::HighResolution);
        printer.setResolution(setup.dpi);
        printer.setPageLayout(setup.layout);
        printer.setFullPage(true);  // the pages carry the margins themselves
        printer.setCopyCount(Copies());
        printer.setDocName(name);
        printer.setCreator(QStringLiteral("Quillmar"));
        QPainter painter;
        if (!painter.begin(&printer)) {
            return SP_ERROR;
        }
        painter.setRenderHint(QPainter::LosslessImageRendering);
        const QPoint at = Geometry().printable.topLeft();
        bool withdrawn = false;
        for (std::size_t i = 0; i < pages.size() && !withdrawn; ++i) {
            if (i > 0 && !printer.newPage()) {
                printer.abort();
                painter.end();
                return SP_ERROR;
            }
            const QImage image = UnpackPage(pages[i]);
            if (image.isNull()) {
                printer.abort();
                painter.end();
                return SP_OUTOFMEMORY;
            }
            painter.drawImage(at, image);
            // A job Qt cannot withdraw once it has started goes out whole
            // rather than cut short.
            withdrawn = !KeepGoing() && printer.abort();
        }
        painter.end();
        if (withdrawn) {
            return SP_APPABORT;
        }
        return printer.printerState() == QPrinter::Error ? SP_ERROR : 1;
    }

    int GrantCopies(int asked) override { return std::clamp(asked, 1, kMaxCopies); }

  private:
    std::string queue_;
};

}  // namespace

std::vector<int> QueueResolutions(const std::string& queue) {
    std::vector<int> offered;
    for (int r : FindQueue(queue).supportedResolutions()) {
        if (r > 0) {
            offered.push_back(r);
        }
    }
    std::sort(offered.begin(), offered.end());
    offered.erase(std::unique(offered.begin(), offered.end()), offered.end());
    if (offered.empty()) {
        return {kPreferredDpi};
    }
    std::vector<int> usable;
    std::copy_if(offered.begin(), offered.end(), std::back_inserter(usable),
                 [](int r) { return r <= kMaxDpi; });
    return usable.empty() ? std::vector<int>{offered.front()} : usable;
}

bool QueueDefaultSetup(const std::string& queue, PrinterSetup* out) {
    const QPrinterInfo info = FindQueue(queue);
    if (info.isNull()) {
        return false;
    }
    const QPrinter printer(info, QPrinter::HighResolution);
    out->layout = printer.pageLayout();
    // The queue's resolution nearest the preferred one, the higher on a tie.
    int best = 0;
    for (int r : QueueResolutions(queue)) {
        if (best == 0 || std::abs(r - kPreferredDpi) <= std::abs(best - kPreferredDpi)) {
            best = r;
        }
    }
    out->dpi = best;
    return UsableSetup(out);
}

std::shared_ptr<PrinterSurface> MakeQueuePrinter(const std::string& device) {
    PrinterSetup setup;
    if (FindQueue(device).isNull()) {
        return nullptr;
    }
    if (!KeptSetup("cups", device, &setup) && !QueueDefaultSetup(device, &setup)) {
        return nullptr;
    }
    return std::make_shared<QueuePrinter>(setup, device);
}

}  // namespace platform::detail

std::vector<std::string> SystemPrintQueues() {
    std::vector<std::string> queues;
    for (const QString& name : QPrinterInfo::availablePrinterNames()) {
        queues.push_back(name.toStdString());
    }
    return queues;
}

std::string DefaultPrinterEntry() {
    const std::string queue = QPrinterInfo::defaultPrinterName().toStdString();
    // A comma would split the entry apart.
    if (!queue.empty() && queue.find(',') == std::string::npos) {
        return queue + ",cups," + queue;
    }
    return "PDF,pdf,FILE:";
}
