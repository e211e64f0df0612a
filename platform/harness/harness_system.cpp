/*
 * Lets a test set faults in the file and memory modules, read their logs and look at the help
 * window. The setters and getters work directly on state those modules own, so a fault stays set
 * for later tests until it is reset or used up. ReadHelpPage stands apart: it loads a page from
 * the Qt resources into a browser of its own and leaves the help window alone.
 */
#include "platform/harness/harness_system.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QUrl>
#include <QWidget>

#include "platform/drawing/internal/gdi_internal.h"
#include "platform/system/internal/file_internal.h"
#include "platform/system/internal/memory_internal.h"

namespace platform::test {

void FailWritesAfter(long bytes) {
    // Negative values are folded into -1, the value ResetFileFaults also stores; 0 remains a real
    // budget with no bytes left.
    platform::detail::Faults().writeBudget = bytes < 0 ? -1 : bytes;
}

void ResetFileFaults() {
    platform::detail::Faults().writeBudget = -1;
}

std::vector<UINT> FileReadSizes() {
    return platform::detail::Faults().readSizes;
}

std::vector<UINT> FileWriteSizes() {
    return platform::detail::Faults().writeSizes;
}

void ClearFileLog() {
    platform::detail::Faults().readSizes.clear();
    platform::detail::Faults().writeSizes.clear();
}

void FailNextAllocations(int count) {
    // The count replaces a pending one instead of adding to it, and a negative count means none.
    platform::detail::PendingAllocationFaults() = count > 0 ? count : 0;
}

void ResetMemoryFaults() {
    platform::detail::PendingAllocationFaults() = 0;
}

std::size_t LiveGlobalBlocks() {
    return platform::detail::LiveBlockCount();
}

// This is a reference to the live list, so ClearHelpCalls empties it under the caller; copy it to
// keep the calls.
const std::vector<HelpCall>& HelpCalls() {
    return platform::detail::TheHelpState().calls;
}

void ClearHelpCalls() {
    platform::detail::TheHelpState().calls.clear();
}

bool HelpWindowOpen() {
    const platform::detail::HelpState& s = platform::detail::TheHelpState();
    // In test mode the flag stands in for the window. Otherwise a window that exists but is hidden
    // counts as closed.
    return s.testOpen || (s.window && s.window->isVisible());
}

std::string HelpPageShown() {
    const platform::detail::HelpState& s = platform::detail::TheHelpState();
    if (s.testOpen) {
        return s.testPage;
    }
    if (s.window && s.window->isVisible() && s.browser) {
        return s.browser->source().fileName().toStdString();
    }
    return {};
}

bool HelpFileShipped(const std::string& name) {
    // Looks in the program's built-in resources, not on disk. An empty name would leave just the
    // directory path, so it is refused first.
    return !name.empty() && QFile::exists(QStringLiteral(":/help/") + QString::fromStdString(name));
}

HelpPageContents ReadHelpPage(const std::string& page) {
    HelpPageContents contents;
    // A QTextBrowser is a widget and cannot be made without an application object.
    if (!HelpFileShipped(page) || QCoreApplication::instance() == nullptr) {
        return contents;
    }
    // The same browser the window uses, so links and pictures resolve as
    // they do there.
    QTextBrowser browser;
    browser.setOpenExternalLinks(false);
    browser.setSource(QUrl(QStringLiteral("qrc:/help/") + QString::fromStdString(page)));
    QTextDocument* document = browser.document();
    contents.loaded = !document->isEmpty();
    contents.text = document->toPlainText().toStdString();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            // Pictures are tested before links, so a picture inside a link is listed as a picture
            // and not as a link.
            if (format.isImageFormat()) {
                const QString name = format.toImageFormat().name();
                contents.pictures.push_back(name.toStdString());
                const QVariant picture =
                    document->resource(QTextDocument::ImageResource, QUrl(name));
                // A missing picture is listed here in addition to its place in pictures.
                if (!picture.isValid() || picture.isNull()) {
                    contents.missingPictures.push_back(name.toStdString());
                }
            } else if (format.isAnchor() && !format.anchorHref().isEmpty()) {
                // A link split over fragments (bold inside it) comes once per
                // fragment; that does no harm.
                contents.links.push_back(format.anchorHref().toStdString());
            }
        }
    }
    return contents;
}

void SetScreenDpi(int dpi) {
    platform::detail::ScreenDpiOverride() = dpi;
}

}  // namespace platform::test
