/*
 * Seeds the backend with one customer's story with one institution: a chat with texts, a picture
 * and a voice message, then five quotes, each taken as far as its wanted order status asks. The
 * picture and the sound are generated in memory, so no sample files are needed. Steps run strictly
 * in order, because later calls use the tokens, ids and revisions that earlier answers gave. The
 * first refused call throws and ends the seeding, and what was posted before it stays.
 */
#include "demo_story.h"

#include "demo_api.h"
#include "ui/theme.h"

#include <QBuffer>
#include <QDateTime>
#include <QImage>
#include <QJsonArray>
#include <QPainter>
#include <QtEndian>
#include <cmath>
#include <stdexcept>

namespace yvn::shots {

namespace {

// Both accounts must already exist in the backend, since nothing here registers them. The
// institution's name also serves as the peer when the conversation is opened.
const QString kCustomer = QStringLiteral("demo_customer");
const QString kInstitution = QStringLiteral("vendor_demo");

// A sketch of an office floor plan, the kind of picture a customer sends about an address.
QByteArray floorPlanPng() {
    QImage image(480, 260, QImage::Format_RGB32);
    // A new QImage holds uninitialised pixels, so the background has to be filled before anything
    // is drawn.
    image.fill(QColor(0xfa, 0xf7, 0xf0));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x3b, 0x4a, 0x5a), 6));
    painter.drawRect(30, 30, 420, 200);
    painter.setPen(QPen(QColor(0x3b, 0x4a, 0x5a), 3));
    painter.drawLine(250, 30, 250, 150);
    painter.drawLine(30, 150, 180, 150);
    painter.drawLine(250, 150, 450, 150);
    painter.fillRect(QRect(60, 50, 150, 80), QColor(0xd6, 0xe6, 0xf2));
    painter.fillRect(QRect(290, 50, 130, 80), QColor(0xe3, 0xef, 0xdc));
    QFont font = theme::font(theme::TextStyle::BodyMedium);
    // A size in pixels keeps the labels in proportion to the 480 by 260 picture whatever the
    // screen's resolution.
    font.setPixelSize(24);
    painter.setFont(font);
    painter.setPen(QColor(0x22, 0x2b, 0x33));
    painter.drawText(QRect(60, 50, 150, 80), Qt::AlignCenter, QStringLiteral("会议室"));
    painter.drawText(QRect(290, 50, 130, 80), Qt::AlignCenter, QStringLiteral("办公区"));
    painter.drawText(QRect(30, 150, 420, 80), Qt::AlignCenter, QStringLiteral("前台  ·  86㎡"));
    // Painting is finished before the image is encoded below.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Six seconds of a soft tone as 8 kHz, 16-bit mono PCM WAV.
QByteArray voiceWav() {
    constexpr int kRate = 8000;
    constexpr int kSeconds = 6;
    QByteArray samples;
    // Two bytes a sample: 8000 * 6 * 2 = 96000 bytes, written in place by the loop.
    samples.resize(kRate * kSeconds * 2);
    for (int i = 0; i < kRate * kSeconds; ++i) {
        // Half a sine over the whole length: 0 at the first sample, 1 at sample 24000, near 0 at
        // the end, so the tone swells and fades without a click at either edge.
        const double envelope = std::sin(M_PI * i / (kRate * kSeconds));
        // A 220 Hz tone. Its peak of 3000 stays far inside the qint16 range, so the conversion
        // cannot overflow.
        const auto value = qint16(3000 * envelope * std::sin(2 * M_PI * 220 * i / kRate));
        qToLittleEndian(value, samples.data() + 2 * i);
    }
    QByteArray wav;
    // WAV numbers are little-endian, so they are converted explicitly instead of copied in the
    // host's byte order.
    auto put32 = [&wav](quint32 value) {
        char bytes[4];
        qToLittleEndian(value, bytes);
        wav.append(bytes, 4);
    };
    auto put16 = [&wav](quint16 value) {
        char bytes[2];
        qToLittleEndian(value, bytes);
        wav.append(bytes, 2);
    };
    wav.append("RIFF");
    // The RIFF size leaves out its own 8-byte start: 44 header bytes less 8 is 36, plus 96000 of
    // samples gives 96036.
    put32(quint32(36 + samples.size()));
    wav.append("WAVEfmt ");
    // Length of the format fields that follow, from the PCM mark to the bits per sample: 2 + 2 + 4
    // + 4 + 2 + 2 = 16.
    put32(16);
    put16(1); // PCM
    put16(1); // mono
    put32(kRate);
    // Bytes per second, 16000 here. It and the next two values, bytes per frame and bits per
    // sample, must change together with the sample format.
    put32(kRate * 2);
    put16(2);
    put16(16);
    wav.append("data");
    put32(quint32(samples.size()));
    return wav + samples;
}

// One quote to make and how far to take it. The service must equal a title in the institution's
// service list, because its id is looked up by that text.
struct Order {
    QString service;
    QString content;
    QString scope;
    QString amount;
    QString status; // what the order becomes; empty: the quote stays unconfirmed
};

// Gives the id of the first service with exactly this title. A missing one throws, so a renamed
// demo service stops the seeding with its title instead of sending a quote for id 0.
qint64 serviceNamed(const QJsonArray& services, const QString& title) {
    for (const QJsonValue service : services) {
        if (service[QStringLiteral("title")].toString() == title)
            return service[QStringLiteral("id")].toInteger();
    }
    throw std::runtime_error(qPrintable(QStringLiteral("no demo service ") + title));
}

} // namespace

DemoSessions seedDemoStory(DemoApi& api) {
    const QJsonObject customer = api.logIn(kCustomer, QStringLiteral("Yorvane-Demo-2025"));
    const QJsonObject institution = api.logIn(kInstitution, QStringLiteral("Vendor-Demo-2025"));
    DemoSessions sessions{customer.value(QStringLiteral("token")).toString(),
                          institution.value(QStringLiteral("token")).toString()};
    // The institution writes the quotes but must name the customer in them, so the id is kept from
    // the customer's login answer.
    const qint64 customerId =
        customer.value(QStringLiteral("user")).toObject().value(QStringLiteral("id")).toInteger();

    const QJsonObject conversation =
        api.post(QStringLiteral("/api/conversations"),
                 {{QStringLiteral("peer_username"), kInstitution}}, sessions.customerToken)
            .toObject();
    const qint64 conversationId = conversation.value(QStringLiteral("id")).toInteger();
    const QString messages = QStringLiteral("/api/conversations/%1/messages").arg(conversationId);
    const QString attachments =
        QStringLiteral("/api/conversations/%1/attachments").arg(conversationId);
    // The token alone decides who speaks. Each call waits for its answer, so the messages are
    // posted in the order written here.
    auto say = [&](const QString& token, const QString& text) {
        api.post(messages, {{QStringLiteral("body"), text}}, token);
    };
    say(sessions.customerToken,
        QStringLiteral("您好，我们准备在杭州注册一家科技公司，想了解代办流程和费用。"));
    say(sessions.institutionToken,
        QStringLiteral("您好！核名、营业执照、刻章和银行开户可以一站式代办，材料齐全后一般"
                       "3至5个工作日领照。注册地址已经定了吗？"));
    say(sessions.customerToken, QStringLiteral("定了，这是办公室的平面图，您看能用作注册地址吗？"));
    api.post(attachments,
             {{QStringLiteral("filename"), QStringLiteral("办公室平面图.png")},
              {QStringLiteral("kind"), QStringLiteral("image")},
              {QStringLiteral("content_base64"), QString::fromLatin1(floorPlanPng().toBase64())}},
             sessions.customerToken);
    api.post(attachments,
             {{QStringLiteral("filename"), QStringLiteral("语音留言.wav")},
              {QStringLiteral("kind"), QStringLiteral("voice")},
              {QStringLiteral("content_base64"), QString::fromLatin1(voiceWav().toBase64())}},
             sessions.customerToken);
    say(sessions.institutionToken,
        QStringLiteral("可以使用。报价已发给您，请在“报价与确认”里核对后确认。"));

    // Read with the institution's token, as these are the services it can quote.
    const QJsonArray services =
        api.get(QStringLiteral("/api/provider/services"), sessions.institutionToken).toArray();
    // Counted from the moment of the run, so the quotes do not go stale as a fixed date would.
    const QString expires = QDateTime::currentDateTime().addDays(30).toString(Qt::ISODate);
    const QList<Order> orders = {
        {QStringLiteral("商标注册申请"), QStringLiteral("第9类、第42类商标查询与注册申请。"),
         QStringLiteral("含两个类别的官费；驳回复审另行报价。"), QStringLiteral("1800.00"),
         QStringLiteral("pending")},
        {QStringLiteral("初创企业税务筹划咨询"),
         QStringLiteral("梳理适用的税收优惠政策，出具纳税方案。"),
         QStringLiteral("两次线上会议和一份书面方案。"), QStringLiteral("2400.00"),
         QStringLiteral("processing")},
        {QStringLiteral("企业年报公示代办"), QStringLiteral("代为填报2026年度企业年报。"),
         QStringLiteral("含信息核对与公示结果截图。"), QStringLiteral("300.00"),
         QStringLiteral("completed")},
        {QStringLiteral("小规模纳税人代理记账"), QStringLiteral("季度申报代办（单季度）。"),
         QStringLiteral("含一个季度的增值税和附加税申报。"), QStringLiteral("600.00"),
         QStringLiteral("cancelled")},
        {QStringLiteral("有限公司注册一站式代办"),
         QStringLiteral("科技公司注册：核名、执照、刻章、银行开户全流程代办。"),
         QStringLiteral("注册地址由客户提供；含一次核名驳回后的重新提交。"),
         QStringLiteral("2600.00"), QString()},
    };
    // Numbers the orders placed in this run. The first four entries use 1 to 4; the last never
    // gets that far. Each order needs its own idempotency key, or a later one could be taken for a
    // repeat of an earlier one.
    int key = 0;
    for (const Order& order : orders) {
        const QJsonObject quote =
            api.post(QStringLiteral("/api/quotes"),
                     {{QStringLiteral("conversation_id"), conversationId},
                      {QStringLiteral("customer_id"), customerId},
                      {QStringLiteral("service_id"), serviceNamed(services, order.service)},
                      {QStringLiteral("service_content"), order.content},
                      {QStringLiteral("service_scope"), order.scope},
                      {QStringLiteral("amount"), order.amount},
                      {QStringLiteral("expires_at"), expires}},
                     sessions.institutionToken)
                .toObject();
        const QString quotePath =
            QStringLiteral("/api/quotes/%1").arg(quote.value(QStringLiteral("id")).toInteger());
        // Both sides send this same body. It carries the revision from the quote's creation, so
        // they agree to the same text and amount.
        const QJsonObject agree{
            {QStringLiteral("accepted"), true},
            {QStringLiteral("revision"), quote.value(QStringLiteral("revision"))}};
        api.post(quotePath + QStringLiteral("/confirm"), agree, sessions.institutionToken);
        // With only the institution's agreement given, this quote stays open for the customer to
        // confirm. It has no order, so nothing below applies to it.
        if (order.status.isEmpty())
            continue;
        api.post(quotePath + QStringLiteral("/confirm"), agree, sessions.customerToken);
        // Placed only after both confirmations, by the customer and for the same revision that was
        // confirmed.
        const QJsonObject placed =
            api.post(QStringLiteral("/api/orders"),
                     {{QStringLiteral("quote_id"), quote.value(QStringLiteral("id"))},
                      {QStringLiteral("quote_revision"), quote.value(QStringLiteral("revision"))}},
                     sessions.customerToken, "screenshot-order-" + QByteArray::number(++key))
                .toObject();
        const QString orderPath =
            QStringLiteral("/api/orders/%1").arg(placed.value(QStringLiteral("id")).toInteger());
        auto move = [&](const QString& status, const QString& token, const QString& note) {
            api.post(orderPath + QStringLiteral("/transition"),
                     {{QStringLiteral("status"), status}, {QStringLiteral("note"), note}}, token);
        };
        // The customer cancels straight after placing, before the institution has accepted the
        // order.
        if (order.status == QLatin1String("cancelled")) {
            move(order.status, sessions.customerToken,
                 QStringLiteral("本季度已由公司财务自行申报。"));
            continue;
        }
        // A newly placed order is left untouched to stay pending.
        if (order.status == QLatin1String("pending"))
            continue;
        // Both remaining statuses pass through here, one step at a time and by the institution. An
        // order meant to be "processing" stops after the second step.
        move(QStringLiteral("accepted"), sessions.institutionToken, QStringLiteral("已接单。"));
        move(QStringLiteral("processing"), sessions.institutionToken,
             QStringLiteral("已安排顾问跟进。"));
        if (order.status != QLatin1String("completed"))
            continue;
        // Completion is not set by a transition: the institution asks for acceptance of its
        // delivery, and the customer's decision then closes the order. The request has to come
        // first, since the decision answers it.
        api.post(orderPath + QStringLiteral("/request"),
                 {{QStringLiteral("kind"), QStringLiteral("delivery")},
                  {QStringLiteral("note"), QStringLiteral("年报已提交并公示，截图见附件说明。")}},
                 sessions.institutionToken);
        api.post(orderPath + QStringLiteral("/decision"),
                 {{QStringLiteral("action"), QStringLiteral("accept")},
                  {QStringLiteral("note"), QStringLiteral("已核对公示结果，验收通过。")}},
                 sessions.customerToken);
    }
    return sessions;
}

} // namespace yvn::shots
