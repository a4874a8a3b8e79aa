#include "console/shell/keyfilter.h"

#include <QLineEdit>

namespace tavrel::console {

const QString KeyFilter::Digits = QStringLiteral("0123456789");

KeyFilter::KeyFilter(QLineEdit *box, QString allowed, bool printable, int maxLength)
    : QValidator(box), m_allowed(std::move(allowed)), m_printable(printable),
      m_maxLength(maxLength), m_accepted(box->text())
{
    connect(box, &QLineEdit::textChanged, this, [this](const QString &text) { m_accepted = text; });
}

KeyFilter *KeyFilter::install(QLineEdit *box, QString allowed, int maxLength)
{
    auto *filter = new KeyFilter(box, std::move(allowed), false, maxLength);
    // The box's own limit would cut a paste before its unwanted characters are dropped.
    box->setMaxLength(32767);
    box->setValidator(filter);
    return filter;
}

KeyFilter *KeyFilter::installPrintable(QLineEdit *box, int maxLength)
{
    auto *filter = new KeyFilter(box, QString(), true, maxLength);
    box->setMaxLength(32767);
    box->setValidator(filter);
    return filter;
}

bool KeyFilter::isPrintable(QChar c)
{
    switch (c.category()) {
    case QChar::Other_Control:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return false;
    default:
        return true;
    }
}

bool KeyFilter::isBreak(QChar c)
{
    return c == u'\t' || c == u'\n' || c == u'\r' || c == QChar::LineSeparator
           || c == QChar::ParagraphSeparator;
}

KeyFilter::Insertion KeyFilter::insertion(QStringView before, QStringView after)
{
    const qsizetype common = std::min(before.size(), after.size());
    qsizetype head = 0;
    while (head < common && before[head] == after[head])
        ++head;
    qsizetype tail = 0;
    while (tail < common - head
           && before[before.size() - 1 - tail] == after[after.size() - 1 - tail])
        ++tail;
    return {head, after.size() - head - tail};
}

QValidator::State KeyFilter::validate(QString &input, int &pos) const
{
    if (m_suspended > 0)
        return Acceptable;
    const Insertion change = insertion(m_accepted, input);
    const qsizetype head = change.at;
    const qsizetype tail = input.size() - change.at - change.size;
    const QStringView inserted = QStringView(input).sliced(change.at, change.size);

    QString kept;
    for (qsizetype i = 0; i < inserted.size(); ++i) {
        QChar c = inserted[i];
        // A pasted line break or tab still parts the words: one blank for each (CR LF is one
        // break), which a box then takes or drops as it does a typed blank.
        if (isBreak(c)) {
            if (c == u'\r' && i + 1 < inserted.size() && inserted[i + 1] == u'\n')
                ++i;
            c = u' ';
        }
        if (takes(c))
            kept += c;
    }
    // A deletion always goes through, even in a box that holds more than it may take.
    const qsizetype room = m_maxLength - (input.size() - inserted.size());
    kept.truncate(std::max<qsizetype>(room, 0));
    input = input.first(head) + kept + input.last(tail);
    pos = int(head + kept.size());
    return Acceptable;
}

KeyFilter::Suspend::Suspend(KeyFilter *filter) : m_filter(filter)
{
    if (m_filter)
        ++m_filter->m_suspended;
}

KeyFilter::Suspend::~Suspend()
{
    if (m_filter)
        --m_filter->m_suspended;
}

} // namespace tavrel::console
