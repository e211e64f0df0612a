/*
 * Plays the part of another program on the desktop clipboard: it goes straight to Qt's clipboard
 * with plain QMimeData instead of calling the layer's own clipboard functions. A write replaces
 * the whole content, and a read asks Qt afresh. The render count comes from the clipboard module's
 * own counter.
 */
#include "platform/harness/harness_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "platform/system/internal/clipboard_internal.h"

namespace harness {

void PutForeignClipboard(const std::vector<ClipboardItem>& items) {
    auto* data = new QMimeData;
    for (const ClipboardItem& item : items) {
        data->setData(QString::fromStdString(item.mimeType),
                      QByteArray(reinterpret_cast<const char*>(item.bytes.data()),
                                 static_cast<qsizetype>(item.bytes.size())));
    }
    // Qt takes ownership of data, so it is not deleted here. The previous content is dropped with
    // this call.
    QGuiApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
}

void PutForeignClipboard(const std::string& mimeType, const std::vector<std::uint8_t>& bytes) {
    PutForeignClipboard({ClipboardItem{mimeType, bytes}});
}

std::vector<std::string> ClipboardMimeTypes() {
    std::vector<std::string> out;
    if (const QMimeData* data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard)) {
        for (const QString& type : data->formats()) {
            out.push_back(type.toStdString());
        }
    }
    return out;
}

std::vector<std::uint8_t> ReadClipboard(const std::string& mimeType) {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    const QString type = QString::fromStdString(mimeType);
    if (data == nullptr || !data->hasFormat(type)) {
        return {};
    }
    // This is the step that can make an owner render; the hasFormat test above looks at the
    // announced names.
    const QByteArray bytes = data->data(type);
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

int RenderRequests(UINT format) {
    return platform::detail::ClipboardRenderRequests(format);
}

}  // namespace harness
