// The "cups" driver: the system's print queues through Qt's print support.
// The device name is the queue; CUPS_SERVER chooses the print server, as
// CUPS itself reads it.
//
// The pages are sent as one job at ENDDOC, each page image drawn dot for
// dot at the driver's resolution. Until then nothing reaches the queue, so
// ABORTDOC leaves no job behind.
//
// A print server may take a connection and never answer, and CUPS then
// waits for ever: every question about the queues goes to a thread of its
// own and is waited for a few seconds only (AskPrintServer).
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/drawing/internal/printer_internal.h"
#include "platform/drawing/printer.h"

namespace platform::detail {

namespace {

// The resolution asked of a queue that names none; also the one preferred
// among those it names.
constexpr int kPreferredDpi = 300;
// Above this a page image grows too large to draw.
constexpr int kMaxDpi = 600;
constexpr int kMaxCopies = 999;

// How long a question to the print server is waited for.
constexpr auto kServerWait = std::chrono::seconds(5);

struct ServerQuestions {
    std::mutex mutex;
    bool busy = false;  // a question has not come back yet
};

// Never destroyed: a question that never comes back outlives the run.
ServerQuestions& Questions() {
    static auto* questions = new ServerQuestions;
    return *questions;
}

// Asks on a thread of its own and waits kServerWait for the answer; none
// when it did not come. One question at a time, so that no two threads
// use Qt's printer support together: while one has not come back, every
// other is answered with none at once, and no threads pile up.
template <class T>
std::optional<T> AskPrintServer(std::function<T()> ask) {
    ServerQuestions& q = Questions();
    {
        const std::lock_guard<std::mutex> lock(q.mutex);
        if (q.busy) {
            return std::nullopt;
        }
        q.busy = true;
    }
    struct Answer {
        std::mutex mutex;
        std::condition_variable ready;
        std::optional<T> value;
    };
    const auto answer = std::make_shared<Answer>();
    try {
        std::thread([answer, ask = std::move(ask)] {
            {
                std::optional<T> value(ask());
                const std::lock_guard<std::mutex> lock(answer->mutex);
                answer->value = std::move(value);
            }
            {
                const std::lock_guard<std::mutex> lock(Questions().mutex);
                Questions().busy = false;
            }
            answer->ready.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        const std::lock_guard<std::mutex> lock(q.mutex);
        q.busy = false;
        return std::nullopt;
    }
    std::unique_lock<std::mutex> lock(answer->mutex);
    answer->ready.wait_for(lock, kServerWait, [&] { return answer->value.has_value(); });
    return std::move(answer->value);
}

QString QueueName(const std::string& queue) {
    return QString::fromUtf8(queue.data(), static_cast<qsizetype>(queue.size()));
}

// Null when there is no such queue or the server does not answer.
QPrinterInfo FindQueue(const std::string& queue) {
    if (queue.empty()) {
        return QPrinterInfo();
    }
    const QString name = QueueName(queue);
    return AskPrintServer<QPrinterInfo>([name] { return QPrinterInfo::printerInfo(name); })
        .value_or(QPrinterInfo());
}

struct QueueFacts {
    bool found = false;
    std::vector<int> resolutions;  // as offered, unsorted
    QPageLayout layout;
};

QueueFacts AskQueue(const std::string& queue) {
    if (queue.empty()) {
        return {};
    }
    const QString name = QueueName(queue);
    return AskPrintServer<QueueFacts>([name] {
               QueueFacts facts;
               const QPrinterInfo info = QPrinterInfo::printerInfo(name);
               if (info.isNull()) {
                   return facts;
               }
               facts.found = true;
               const QList<int> offered = info.supportedResolutions();
               facts.resolutions.assign(offered.begin(), offered.end());
               const QPrinter printer(info, QPrinter::HighResolution);
               facts.layout = printer.pageLayout();
               return facts;
           })
        .value_or(QueueFacts{});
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

namespace {

std::vector<int> UsableResolutions(const std::vector<int>& offeredByQueue) {
    std::vector<int> offered;
    for (int r : offeredByQueue) {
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

}  // namespace

std::vector<int> QueueResolutions(const std::string& queue) {
    return UsableResolutions(AskQueue(queue).resolutions);
}

bool QueueDefaultSetup(const std::string& queue, PrinterSetup* out) {
    const QueueFacts facts = AskQueue(queue);
    if (!facts.found) {
        return false;
    }
    out->layout = facts.layout;
    // The queue's resolution nearest the preferred one, the higher on a tie.
    int best = 0;
    for (int r : UsableResolutions(facts.resolutions)) {
        if (best == 0 || std::abs(r - kPreferredDpi) <= std::abs(best - kPreferredDpi)) {
            best = r;
        }
    }
    out->dpi = best;
    return UsableSetup(out);
}

std::shared_ptr<PrinterSurface> MakeQueuePrinter(const std::string& device) {
    PrinterSetup setup;
    if (KeptSetup("cups", device, &setup)) {
        if (FindQueue(device).isNull()) {
            return nullptr;
        }
    } else if (!QueueDefaultSetup(device, &setup)) {
        return nullptr;  // no such queue, or no answer
    }
    return std::make_shared<QueuePrinter>(setup, device);
}

std::shared_ptr<QPrinter> MakeSetupPrinter(bool pdf, const std::string& queue) {
    // Even a PDF printer asks the server for the default queue as it is made.
    const QString name = QueueName(queue);
    return AskPrintServer<std::shared_ptr<QPrinter>>([pdf, name] {
               auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
               if (pdf) {
                   printer->setOutputFormat(QPrinter::PdfFormat);
               } else {
                   printer->setPrinterName(name);
               }
               return printer;
           })
        .value_or(nullptr);
}

namespace {

std::mutex defaultMutex;
std::optional<std::string> defaultEntry;

}  // namespace

bool PrintServerQuestionPending() {
    const std::lock_guard<std::mutex> lock(Questions().mutex);
    return Questions().busy;
}

void ForgetDefaultPrinterEntry() {
    const std::lock_guard<std::mutex> lock(defaultMutex);
    defaultEntry.reset();
}

}  // namespace platform::detail

void RefreshDefaultPrinterEntry() {
    platform::detail::ForgetDefaultPrinterEntry();
}

std::vector<std::string> SystemPrintQueues() {
    using namespace platform::detail;
    const QStringList names = AskPrintServer<QStringList>([] {
                                  return QPrinterInfo::availablePrinterNames();
                              }).value_or(QStringList());
    std::vector<std::string> queues;
    for (const QString& name : names) {
        queues.push_back(name.toStdString());
    }
    return queues;
}

std::string DefaultPrinterEntry() {
    using namespace platform::detail;
    // Asked once a run: it is read at start-up and by every CreatePrinterDC.
    const std::lock_guard<std::mutex> lock(defaultMutex);
    if (!defaultEntry) {
        const std::string queue =
            AskPrintServer<QString>([] { return QPrinterInfo::defaultPrinterName(); })
                .value_or(QString())
                .toStdString();
        // A comma would split the entry apart.
        if (!queue.empty() && queue.find(',') == std::string::npos) {
            defaultEntry = queue + ",cups," + queue;
        } else {
            defaultEntry = "PDF,pdf,FILE:";
        }
    }
    return *defaultEntry;
}
