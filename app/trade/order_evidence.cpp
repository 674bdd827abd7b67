/*
 * Turns an order's JSON, and its quote if there is one, into a printable PDF on disk.
 * writeOrderEvidence lays the text out in a QTextDocument through fillEvidence and EvidenceText,
 * prints it into a memory buffer and only then opens the target file. Missing values become empty
 * strings in textOf and timeOf, and the layout decides from that whether to print a dash or leave
 * a line out. No state outlives a call. The file name is built separately, so a caller can propose
 * it before any PDF exists.
 */
#include "trade/order_evidence.h"

#include "base/request_errors.h"
#include "trade/trade_rules.h"
#include "ui/status_words.h"
#include "ui/theme.h"

#include <QBuffer>
#include <QDateTime>
#include <QJsonArray>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

namespace yvn {

namespace {

// Reads a JSON value as text whether it came as a string or a number. A number goes through
// QVariant, so an id sent as 12 prints as "12", where toString() alone would give an empty string.
// Null and a missing key both yield an empty string.
QString textOf(const QJsonValue& value) {
    if (value.isNull() || value.isUndefined())
        return {};
    return value.isString() ? value.toString() : value.toVariant().toString();
}

// Stops null and missing times before orderDate sees them. Callers rely on the empty result:
// field() prints it as a dash, and the requests section leaves out the decision time.
QString timeOf(const QJsonValue& value) {
    return value.isNull() || value.isUndefined() ? QString() : orderDate(value);
}

// Builds the document through a cursor with insertText only: every server text stays plain
// text, whatever markup it may contain.
class EvidenceText {
public:
    explicit EvidenceText(QTextDocument* document) : m_cursor(document) {
        m_body.setFontPointSize(10);
        m_heading.setFontPointSize(13);
        m_heading.setFontWeight(QFont::Bold);
        m_title.setFontPointSize(18);
        m_title.setFontWeight(QFont::Bold);
        // Copied after the body size is set, so notes keep the 10 point size and differ only in
        // colour.
        m_muted = m_body;
        m_muted.setForeground(theme::kPrintMutedText);
    }

    void title(const QString& text) { paragraph(text, m_title, 8); }
    void heading(const QString& text) { paragraph(text, m_heading, 14); }
    void line(const QString& text) { paragraph(text, m_body, 2); }
    // An empty value prints as a dash, so the reader can tell a field without content from one
    // that was left out.
    void field(const QString& label, const QString& value) {
        line(label + QStringLiteral("：") + (value.isEmpty() ? QStringLiteral("—") : value));
    }
    void note(const QString& text) { paragraph(text, m_muted, 0, 18); }

private:
    void paragraph(const QString& text, const QTextCharFormat& format, qreal above,
                   qreal indent = 0) {
        QTextBlockFormat block;
        block.setTopMargin(above);
        block.setLeftMargin(indent);
        // A new QTextDocument already holds one empty block. The first paragraph formats that
        // block; inserting another would leave a blank line above the title. Later paragraphs
        // insert their own block.
        if (m_first) {
            m_cursor.setBlockFormat(block);
            m_first = false;
        } else {
            m_cursor.insertBlock(block);
        }
        // A line break inside the text starts a further block with the same block format, so a
        // note of several lines stays indented throughout.
        m_cursor.insertText(text, format);
    }

    QTextCursor m_cursor;
    QTextCharFormat m_body, m_heading, m_title, m_muted;
    bool m_first = true;
};

// Writes the sections in a fixed order: order data, status history, quote, requests. Lists are
// printed in the order of their arrays, without sorting, and an empty list gets a line saying so
// instead of a bare heading.
void fillEvidence(EvidenceText& out, const QJsonObject& order,
                  const std::optional<QJsonObject>& quote) {
    const QJsonObject service = order.value(QStringLiteral("service")).toObject();
    const QJsonObject customer = order.value(QStringLiteral("customer")).toObject();
    // Adds the account in brackets when there is one: name N with account a1 gives "N（账号 a1）".
    // Without an account the name stands alone, and if that is empty too, field() prints the dash.
    const auto party = [](const QString& name, const QString& account) -> QString {
        if (account.isEmpty())
            return name;
        return name + QStringLiteral("（账号 ") + account + QStringLiteral("）");
    };

    out.title(QStringLiteral("订单凭证"));
    out.field(QStringLiteral("订单号"), textOf(order.value(QStringLiteral("order_no"))));
    out.field(QStringLiteral("服务"), textOf(service.value(QStringLiteral("title"))));
    out.field(QStringLiteral("服务机构"),
              party(textOf(service.value(QStringLiteral("provider_name"))),
                    textOf(service.value(QStringLiteral("provider_username")))));
    out.field(QStringLiteral("客户"), party(textOf(customer.value(QStringLiteral("display_name"))),
                                            textOf(customer.value(QStringLiteral("username")))));
    // Only an explicit false counts. A missing or null amount_confirmed does not equal false, so
    // such an order prints its amount without the remark.
    const bool unconfirmed = order.value(QStringLiteral("amount_confirmed")) == QJsonValue(false);
    out.field(QStringLiteral("订单金额"),
              QStringLiteral("¥") + textOf(order.value(QStringLiteral("price"))) +
                  (unconfirmed ? QStringLiteral("（未记录双方确认依据）") : QString()));
    out.field(QStringLiteral("当前状态"),
              statusWord(StatusSet::Order, textOf(order.value(QStringLiteral("status")))));
    out.field(QStringLiteral("下单时间"), timeOf(order.value(QStringLiteral("created_at"))));
    // The moment of export is this computer's local time; it is not taken from the order.
    out.field(QStringLiteral("导出时间"),
              QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")));

    out.heading(QStringLiteral("状态记录"));
    const QJsonArray events = order.value(QStringLiteral("events")).toArray();
    if (events.isEmpty())
        out.line(QStringLiteral("暂无状态变更记录"));
    for (const QJsonValue entry : events) {
        const QJsonObject event = entry.toObject();
        out.line(timeOf(event.value(QStringLiteral("changed_at"))) + QStringLiteral("  ") +
                 statusWord(StatusSet::Order, textOf(event.value(QStringLiteral("to_status")))) +
                 QStringLiteral("  操作人：") + textOf(event.value(QStringLiteral("actor_name"))));
        const QString note = textOf(event.value(QStringLiteral("note")));
        if (!note.isEmpty())
            out.note(QStringLiteral("说明：") + note);
    }

    out.heading(QStringLiteral("已确认报价"));
    // Without a quote record the agreed content and scope stored on the order itself stand in for
    // it. With one, the text comes from the quote and those two order fields are not printed.
    if (!quote) {
        out.line(QStringLiteral("本订单未关联可查看的报价记录。"));
        out.field(QStringLiteral("已确认内容"),
                  textOf(order.value(QStringLiteral("agreed_content"))));
        out.field(QStringLiteral("已确认范围"),
                  textOf(order.value(QStringLiteral("agreed_scope"))));
    } else {
        out.field(QStringLiteral("报价编号"), textOf(quote->value(QStringLiteral("id"))));
        out.field(QStringLiteral("确认版本"), QStringLiteral("第 ") +
                                                  textOf(quote->value(QStringLiteral("revision"))) +
                                                  QStringLiteral(" 版"));
        out.field(QStringLiteral("服务内容"),
                  textOf(quote->value(QStringLiteral("service_content"))));
        out.field(QStringLiteral("服务范围"),
                  textOf(quote->value(QStringLiteral("service_scope"))));
        out.field(QStringLiteral("报价金额"),
                  QStringLiteral("¥") + textOf(quote->value(QStringLiteral("amount"))));
        out.field(QStringLiteral("有效期至"), timeOf(quote->value(QStringLiteral("expires_at"))));
        out.field(QStringLiteral("机构确认时间"),
                  timeOf(quote->value(QStringLiteral("provider_confirmed_at"))));
        out.field(QStringLiteral("客户确认时间"),
                  timeOf(quote->value(QStringLiteral("customer_confirmed_at"))));

        out.heading(QStringLiteral("报价修订记录"));
        const QJsonArray history = quote->value(QStringLiteral("events")).toArray();
        if (history.isEmpty())
            out.line(QStringLiteral("暂无修订记录"));
        for (const QJsonValue entry : history) {
            const QJsonObject event = entry.toObject();
            out.line(timeOf(event.value(QStringLiteral("created_at"))) + QStringLiteral("  ") +
                     quoteActionLabel(textOf(event.value(QStringLiteral("action")))) +
                     QStringLiteral("  第 ") + textOf(event.value(QStringLiteral("revision"))) +
                     QStringLiteral(" 版  操作人：") +
                     textOf(event.value(QStringLiteral("actor_name"))));
            // Tests for the key, not for a value: an event without a snapshot gets no note, while
            // a present one is handed over as it is, whatever its JSON type.
            if (event.contains(QStringLiteral("snapshot_json")))
                out.note(quoteSnapshotText(event.value(QStringLiteral("snapshot_json"))));
        }
    }

    out.heading(QStringLiteral("申请与处理"));
    const QJsonArray requests = order.value(QStringLiteral("requests")).toArray();
    if (requests.isEmpty())
        out.line(QStringLiteral("暂无申请"));
    for (const QJsonValue entry : requests) {
        const QJsonObject request = entry.toObject();
        out.line(
            timeOf(request.value(QStringLiteral("created_at"))) + QStringLiteral("  ") +
            orderRequestKindLabel(textOf(request.value(QStringLiteral("kind")))) +
            QStringLiteral(" · ") +
            statusWord(StatusSet::OrderRequest, textOf(request.value(QStringLiteral("status")))));
        out.note(QStringLiteral("申请说明：") + textOf(request.value(QStringLiteral("reason"))));
        // An undecided request has no decision time, so timeOf gives an empty string and the line
        // is skipped. The decision note is tested separately, so either can appear without the
        // other.
        const QString decided = timeOf(request.value(QStringLiteral("decided_at")));
        if (!decided.isEmpty())
            out.note(QStringLiteral("处理时间：") + decided);
        const QString decision = textOf(request.value(QStringLiteral("decision_note")));
        if (!decision.isEmpty())
            out.note(QStringLiteral("处理说明：") + decision);
    }
}

} // namespace

// Keeps ASCII letters, digits, '-' and '_' and caps the number at 64 characters. For example
// "A-12/../b" becomes "订单A-12b.pdf", since slashes and dots are dropped. If nothing remains, the
// name is just "订单.pdf".
QString orderEvidenceFileName(const QJsonObject& order) {
    QString number;
    for (const QChar c : textOf(order.value(QStringLiteral("order_no")))) {
        if ((c.isLetterOrNumber() && c.unicode() < 128) || c == u'-' || c == u'_')
            number.append(c);
    }
    return QStringLiteral("订单") + number.left(64) + QStringLiteral(".pdf");
}

void writeOrderEvidence(const QString& path, const QJsonObject& order,
                        const std::optional<QJsonObject>& quote) {
    // The whole PDF is built in memory first. The inner scope ends the writer and the buffer
    // before the bytes are used, and the finished size is what the later write is compared with.
    QByteArray pdf;
    {
        QBuffer buffer(&pdf);
        buffer.open(QIODevice::WriteOnly);
        QTextDocument document;
        QFont font;
        font.setPointSize(10);
        document.setDefaultFont(font);
        EvidenceText text(&document);
        fillEvidence(text, order, quote);

        QPdfWriter writer(&buffer);
        writer.setTitle(QStringLiteral("订单凭证 ") +
                        textOf(order.value(QStringLiteral("order_no"))));
        writer.setCreator(QStringLiteral("Yorvane"));
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                         QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter));
        document.print(&writer);
    }
    // QSaveFile writes to a temporary file until commit(). Leaving by an exception before that
    // destroys the object, which discards the temporary file and leaves an existing target as it
    // was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw PlainError(
            QStringLiteral("无法保存凭证：所选位置不可写入（%1）").arg(file.errorString()));
    // Nothing replaces the chosen file unless every byte reached the disk; otherwise the
    // temporary file is removed.
    if (file.write(pdf) != pdf.size() || !file.commit())
        throw PlainError(QStringLiteral("凭证写入失败，请检查磁盘空间或所选文件夹的权限（%1）")
                             .arg(file.errorString()));
}

} // namespace yvn
