// A printer behind CreateDC("fake", ...) that keeps what a print job sends:
// the escapes in order and every finished page as an image. Pages come in
// bands like a real driver's: each band starts white, and only what falls
// inside it reaches the page.
#pragma once

#include <QImage>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/drawing/gdi.h"
#include "platform/drawing/internal/gdi_internal.h"

namespace printtest {

struct FakePrinterModel {
    int dpiX = 150;
    int dpiY = 150;
    // HORZRES and VERTRES, and the paper GETPHYSPAGESIZE gives.
    int printableWidth = 1200;
    int printableHeight = 1575;
    int paperWidth = 1275;
    int paperHeight = 1650;
    int bandHeight = 0;  // 0: the whole page is one band
    int startDocResult = 1;
    int endDocResult = 1;
    // The page of the document (from 1) whose first band, or whose band
    // after the first, the driver refuses; 0 for none.
    int refuseFirstBandOfPage = 0;
    int refuseLaterBandOfPage = 0;
};

class FakePrinterRig;

class FakePrinter : public platform::detail::PrinterSurface {
  public:
    explicit FakePrinter(FakePrinterRig* rig);
    ~FakePrinter() override;
    QImage* Page() override { return inBand_ ? &band_ : nullptr; }
    int DeviceCaps(int index) override;
    int Escape(int escape, int inCount, const void* in, void* out) override;

  private:
    int NextBand(RECT* out);
    FakePrinterRig* rig_;
    ABORTPROC abortProc_ = nullptr;
    QImage page_;
    QImage band_;
    RECT bandRect_;
    bool inPage_ = false;
    bool inBand_ = false;
    int bandsGiven_ = 0;
    int pagesStarted_ = 0;
};

// Installs the printer as the factory's driver "fake"; every surface made
// shares the rig's record.
class FakePrinterRig {
  public:
    FakePrinterModel model;
    // "STARTDOC name", "SETCOPYCOUNT n", "DRAFTMODE n", "PAGE n" (a page
    // finished), "ENDDOC", "ABORTDOC", "SETABORTPROC", "REFUSED BAND".
    std::vector<std::string> log;
    std::vector<QImage> pages;
    // Called as a page starts (its first band is asked for) and once it is
    // finished, with its number in the document.
    std::function<void(int page)> onPageStart;
    std::function<void(int page)> onPageDone;
    // Called at ENDDOC with the job's abort procedure; its result is
    // ENDDOC's in place of the model's endDocResult.
    std::function<int(ABORTPROC abortProc)> onEndDoc;
    // When false, CreateDC finds no printer.
    bool available = true;
    int surfacesAlive = 0;

    void Install() {
        platform::detail::SetPrinterFactory(
            [this](const std::string& driver, const std::string&,
                   const std::string&) -> std::shared_ptr<platform::detail::PrinterSurface> {
                if (driver != "fake" || !available) {
                    return nullptr;
                }
                return std::make_shared<FakePrinter>(this);
            });
    }
    static void Remove() { platform::detail::SetPrinterFactory(nullptr); }

    // The log from the job's first escape on.
    std::vector<std::string> JobLog() const {
        auto first = std::find_if(log.begin(), log.end(), [](const std::string& s) {
            return s == "SETABORTPROC" || s.rfind("STARTDOC", 0) == 0;
        });
        return std::vector<std::string>(first, log.end());
    }
};

inline FakePrinter::FakePrinter(FakePrinterRig* rig) : rig_(rig) {
    ++rig_->surfacesAlive;
}

inline FakePrinter::~FakePrinter() {
    --rig_->surfacesAlive;
}

inline int FakePrinter::DeviceCaps(int index) {
    switch (index) {
        case LOGPIXELSX:
            return rig_->model.dpiX;
        case LOGPIXELSY:
            return rig_->model.dpiY;
        case HORZRES:
            return rig_->model.printableWidth;
        case VERTRES:
            return rig_->model.printableHeight;
        default:
            return 0;
    }
}

inline int FakePrinter::Escape(int escape, int inCount, const void* in, void* out) {
    switch (escape) {
        case SETABORTPROC:
            abortProc_ = *static_cast<const ABORTPROC*>(in);
            rig_->log.push_back("SETABORTPROC");
            return 1;
        case STARTDOC:
            rig_->log.push_back("STARTDOC " +
                                std::string(static_cast<const char*>(in),
                                            static_cast<std::size_t>(std::max(inCount, 0))));
            return rig_->model.startDocResult;
        case SETCOPYCOUNT:
            rig_->log.push_back("SETCOPYCOUNT " + std::to_string(*static_cast<const int*>(in)));
            if (out != nullptr) {
                *static_cast<int*>(out) = 1;
            }
            return 1;
        case DRAFTMODE:
            rig_->log.push_back("DRAFTMODE " + std::to_string(*static_cast<const WORD*>(in)));
            return 1;
        case GETPHYSPAGESIZE:
            *static_cast<POINT*>(out) = POINT{rig_->model.paperWidth, rig_->model.paperHeight};
            return 1;
        case NEXTBAND:
            return NextBand(static_cast<RECT*>(out));
        case ENDDOC:
            rig_->log.push_back("ENDDOC");
            if (rig_->onEndDoc) {
                return rig_->onEndDoc(abortProc_);
            }
            return rig_->model.endDocResult;
        case ABORTDOC:
            rig_->log.push_back("ABORTDOC");
            return 1;
        default:
            return 0;
    }
}

inline int FakePrinter::NextBand(RECT* out) {
    const FakePrinterModel& s = rig_->model;
    // A driver lets the program breathe while it spools.
    if (abortProc_ != nullptr) {
        abortProc_(HDC(), 0);
    }
    if (inBand_) {
        // What was drawn inside the band reaches the page.
        for (int y = bandRect_.top; y < bandRect_.bottom; ++y) {
            const auto* from = reinterpret_cast<const std::uint32_t*>(band_.constScanLine(y));
            auto* to = reinterpret_cast<std::uint32_t*>(page_.scanLine(y));
            std::copy(from + bandRect_.left, from + bandRect_.right, to + bandRect_.left);
        }
        inBand_ = false;
    }
    if (!inPage_) {
        ++pagesStarted_;
        if (rig_->onPageStart) {
            rig_->onPageStart(pagesStarted_);
        }
        if (pagesStarted_ == s.refuseFirstBandOfPage) {
            rig_->log.push_back("REFUSED BAND");
            return -1;
        }
        inPage_ = true;
        bandsGiven_ = 0;
        page_ = QImage(s.printableWidth, s.printableHeight, QImage::Format_RGB32);
        page_.fill(Qt::white);
    } else if (pagesStarted_ == s.refuseLaterBandOfPage) {
        rig_->log.push_back("REFUSED BAND");
        return -1;
    }
    const int height = s.bandHeight > 0 ? s.bandHeight : s.printableHeight;
    const int top = bandsGiven_ * height;
    if (top >= s.printableHeight) {
        // The page is done.
        SetRectEmpty(out);
        inPage_ = false;
        rig_->pages.push_back(page_);
        rig_->log.push_back("PAGE " + std::to_string(pagesStarted_));
        if (rig_->onPageDone) {
            rig_->onPageDone(pagesStarted_);
        }
        return 1;
    }
    ++bandsGiven_;
    bandRect_ = RECT{0, top, s.printableWidth, std::min(top + height, s.printableHeight)};
    *out = bandRect_;
    // Only the band's own pixels count: they start white.
    if (band_.size() != page_.size()) {
        band_ = QImage(page_.size(), QImage::Format_RGB32);
    }
    for (int y = bandRect_.top; y < bandRect_.bottom; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(band_.scanLine(y));
        std::fill(row, row + s.printableWidth, 0xFFFFFFFFu);
    }
    inBand_ = true;
    return 1;
}

}  // namespace printtest
