#include "resources/PaneLayers.h"

#include <QMap>
#include <QObject>

namespace {

// The layers of one pane, owned by it.
class Layers : public QObject
{
public:
    explicit Layers(QTextEdit *pane)
        : QObject(pane)
    {
        setObjectName(QStringLiteral("paneLayers"));
    }

    QMap<PaneLayers::Layer, QList<QTextEdit::ExtraSelection>> marks;
};

} // namespace

namespace PaneLayers {

void set(QTextEdit *pane, Layer layer, const QList<QTextEdit::ExtraSelection> &marks)
{
    if (!pane)
        return;
    auto *layers = pane->findChild<Layers *>(QStringLiteral("paneLayers"), Qt::FindDirectChildrenOnly);
    if (!layers)
        layers = new Layers(pane);
    layers->marks.insert(layer, marks);
    QList<QTextEdit::ExtraSelection> all;
    for (const QList<QTextEdit::ExtraSelection> &each : std::as_const(layers->marks))
        all += each;
    pane->setExtraSelections(all);
}

} // namespace PaneLayers
