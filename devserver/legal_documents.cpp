/*
 * Holds the agreement texts and checks that a login or registration body accepts the current ones.
 * The list is built on first use, with a SHA-256 for each text; `requireConsent` later compares
 * the digests a client sends back against that list. A refused check leaves through an exception
 * from `refuse`, so a plain return means consent was accepted.
 */
#include "legal_documents.h"

#include "json_answers.h"
#include "password_hash.h"

#include <QJsonValue>

namespace yvn::dev {

namespace {

// These bytes are what gets hashed. Changing a single character or line break gives a new digest,
// and clients still holding the old one are answered 409 until they reload the text.
const char kAccountTerms[] = R"(《账号服务条款》（内测审阅稿）

一、适用范围
本条款适用于您在 Yorvane 企业服务平台（以下简称“平台”）注册、登录和使用账号的全部行为。平台由 Yorvane 运营方提供，账号包括客户账号、机构账号和机构客服账号。

二、账号注册与实名
1. 您应使用真实、合法、有效的信息注册账号，并通过邮箱验证完成注册。
2. 账号名一经注册不可更改；一个邮箱只能绑定一个账号。
3. 机构账号须提交营业执照等资质资料，经平台审核通过后方可公开展示服务。

三、账号安全
1. 密码至少 12 个字符，请勿与其他网站共用密码。
2. 您应妥善保管账号和密码，因您保管不善造成的损失由您自行承担。
3. 发现账号被盗用时，请立即修改密码并在“登录设备”中撤销可疑设备，同时联系平台客服。

四、账号使用规范
您不得利用账号发布违法信息、骚扰其他用户、冒充他人或机构、规避平台的交易规则。

五、账号停用与注销
1. 您可以在账号页面申请停用账号；停用后无法登录，已产生的订单记录按法律要求保存。
2. 违反本条款的账号，平台可以视情节限制功能、暂停或终止服务。

六、其他
本条款为内测审阅稿，正式版本以平台公布为准。)";

const char kServiceAgreement[] = R"(《用户服务协议》（内测审阅稿）

一、服务内容
平台为企业和个人提供企业服务信息展示、在线咨询、报价确认、订单跟进以及政策信息提醒等功能。平台本身不直接提供工商、财税、法律等专业服务，专业服务由入驻机构提供。

二、咨询与报价
1. 服务页面不展示固定成交价格，具体内容、范围和费用以双方沟通确认的报价为准。
2. 客户确认报价后生成订单；订单的履行、验收和售后由客户与机构依约进行。

三、政策信息
平台仅提供政策信息提醒，不生产政策原文。信息可能不完整或有延迟，一切以政府官网原文为准。

四、投诉与申诉
对订单或聊天内容有异议的，可通过平台提交投诉；被投诉方可以申诉，平台依据双方提供的材料处理。

五、责任限制
因不可抗力、网络故障或第三方原因导致服务中断的，平台将及时修复，但不承担由此产生的间接损失。

六、协议变更
协议更新后，平台将在登录时提示您重新阅读并确认。本协议为内测审阅稿，正式版本以平台公布为准。)";

const char kPrivacyPolicy[] = R"(《隐私政策》（内测审阅稿）

一、我们收集的信息
1. 注册信息：账号名、称呼或联系人姓名、邮箱地址。
2. 登录信息：登录设备名称、登录时间和会话有效期。
3. 交易信息：咨询消息、报价、订单及其附件。
4. 位置信息：仅在您点击“定位当前位置”并同意时，用于识别所在城市，不保存坐标。

二、我们如何使用信息
用于账号登录与安全、撮合咨询与交易、发送验证码和站内提醒、处理投诉与申诉。

三、信息的存储与保护
密码仅以加盐慢哈希保存；登录凭据仅保存其摘要。信息存储在中华人民共和国境内。

四、信息的共享
除法律法规要求或经您同意外，我们不会向第三方提供您的个人信息。您与机构沟通时，机构可以看到您的称呼和沟通内容。

五、您的权利
您可以查询、更正、导出个人信息，撤回同意或注销账号，可在“个人信息与账号申请”中提交申请。

六、未成年人保护
平台面向企业服务，不向未满十八周岁的未成年人提供服务。

七、更新
本政策为内测审阅稿，更新后将在登录时提示您重新确认。)";

const char kAuthenticationTerms[] = R"(《账号认证服务条款》（内测审阅稿）

一、认证目的
机构认证用于确认入驻机构的主体资格和服务资质，审核通过后机构的服务方可在服务大厅公开展示。

二、提交资料
机构应提交营业执照、相关资质证书等资料，并保证资料真实、合法、有效；资质有有效期的，应如实填写到期日。

三、审核
平台一般在 5 个工作日内完成审核；资料不全或不符合要求的，平台将说明原因，机构可补充后重新提交。

四、资质变更
资质变更、过期或被撤销的，机构应及时更新资料；逾期未更新的，平台可暂停展示其服务。

五、责任
因机构提交虚假资料造成客户或平台损失的，由机构承担相应责任。本条款为内测审阅稿，正式版本以平台公布为准。)";

// Stands outside `legalDocuments()`, so it has no digest here and `requireConsent` does not check
// it.
const char kPrivacyNotice[] = R"(隐私告知（内测审阅稿）

为向您提供企业服务咨询、报价和订单功能，我们会处理以下个人信息：
1. 账号信息：账号名、称呼、邮箱，用于登录、验证和找回密码；
2. 设备与会话信息：设备名称、登录时间，用于账号安全和“登录设备”管理；
3. 沟通与交易信息：您与机构的消息、报价和订单，用于完成服务和处理投诉；
4. 位置信息：仅在您主动定位时用于识别城市，不保存坐标。

我们不会出售您的个人信息。您可以随时在账号页面查询、更正个人信息，或申请注销账号。
点击“接受并继续”即表示您已阅读并同意本版本隐私告知。)";

LegalDocument makeDocument(const char* id, const char* title, const char* body) {
    LegalDocument document;
    document.id = QString::fromLatin1(id);
    document.title = QString::fromUtf8(title);
    document.body = QString::fromUtf8(body);
    document.status = QStringLiteral("draft");
    document.version = QStringLiteral("2025.1-review");
    // Hashes the UTF-8 form of the finished body, so the digest can be recomputed from the text a
    // client received.
    document.sha256 = sha256Hex(document.body.toUtf8());
    return document;
}

} // namespace

const QList<LegalDocument>& legalDocuments() {
    // Built once, on the first call, and kept until the program ends, so callers may hold the
    // returned reference. The order here is the order of the list.
    static const QList<LegalDocument> documents = {
        makeDocument("account", "账号服务条款", kAccountTerms),
        makeDocument("service", "用户服务协议", kServiceAgreement),
        makeDocument("privacy", "隐私政策", kPrivacyPolicy),
        makeDocument("authentication", "账号认证服务条款", kAuthenticationTerms),
    };
    return documents;
}

bool legalDocumentsInTesting() {
    return true;
}

QString privacyNoticeTitle() {
    return QStringLiteral("隐私告知");
}

QString privacyNoticeText() {
    return QString::fromUtf8(kPrivacyNotice);
}

void requireConsent(const QJsonObject& body) {
    // Login and registration show the account terms, the user agreement and the privacy
    // policy.
    requireConsent(
        body, {QStringLiteral("account"), QStringLiteral("service"), QStringLiteral("privacy")});
}

void requireConsent(const QJsonObject& body, const QStringList& required) {
    // An absent entry reads as false through `boolField`, so leaving a box out is refused with 400
    // just like sending false.
    if (!boolField(body, QStringLiteral("terms_accepted")) ||
        !boolField(body, QStringLiteral("privacy_read"))) {
        refuse::badRequest(QStringLiteral("请先阅读并同意账号服务条款、用户服务协议和隐私政策。"));
    }
    const QJsonValue digestsValue = body.value(QStringLiteral("document_digests"));
    if (!digestsValue.isObject())
        refuse::badRequest(QStringLiteral("缺少协议版本信息，请重新加载协议后再试。"));
    const QJsonObject digests = digestsValue.toObject();
    // A digest sent for any other known document must be current as well.
    for (const LegalDocument& document : legalDocuments()) {
        // Walks the known documents, so ids in the body that match none of them are ignored.
        const QJsonValue sent = digests.value(document.id);
        // A missing digest is skipped just for documents that are not required. With "account"
        // required and absent, the loop goes on to the next test, where an undefined value is not
        // a string and gives 409.
        if (sent.isUndefined() && !required.contains(document.id))
            continue;
        // Hex digits compare without regard to case. An explicit null is not undefined, so it is
        // refused even for a document that is not required.
        if (!sent.isString() || sent.toString().compare(document.sha256, Qt::CaseInsensitive) != 0)
            refuse::conflict(QStringLiteral("协议内容已更新，请重新阅读并勾选同意后再试。"));
    }
}

} // namespace yvn::dev
