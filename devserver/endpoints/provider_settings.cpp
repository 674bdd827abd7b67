// The institution owner's workbench: own services, profile, location, qualification
// documents and the qualification submission.

#include "endpoints.h"

#include "city_table.h"
#include "legal_documents.h"
#include "provider_access.h"
#include "router.h"
#include "server_context.h"

#include <QDate>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QSqlQuery>

// Lets an institution owner manage services, location and qualification papers, each handler
// taking the caller through ownInstitution before it reads or writes. Texts are trimmed and
// measured before they are stored, and writes that belong together share one transaction. New or
// changed service content and every qualification submission enter the state 'pending'. The
// handlers that can produce that state call approvePendingReviews after writing, which settles it
// at once when the configuration says so. Service answers are read back from the table afterwards,
// so they show the final state.
Q_LOGGING_CATEGORY(lcProvider, "yvn.devserver.provider")

namespace yvn::dev {

namespace {

constexpr int kMaxTitle = 120;
constexpr int kMaxDescription = 4000;
constexpr int kMaxCategory = 80;
constexpr int kMaxCity = 40;
constexpr int kMaxRegions = 50;
constexpr int kMaxOrganizationName = 200;
constexpr int kMaxQualificationSummary = 2000;
constexpr int kMaxFilename = 200;
// Counts decoded bytes; a file of exactly this size is still accepted. In base64 it grows to
// 11184812 characters, which has to fit in the 12582912 bytes of kUploadBodyLimit together with
// the JSON. Raising one limit means raising the other, or large files are refused before
// uploadDocument can explain why.
constexpr qint64 kMaxDocumentBytes = 8388608;
// 8 MiB in base64 plus the JSON around it.
constexpr qint64 kUploadBodyLimit = 12 * 1024 * 1024;

// Stored when the owner leaves the category blank, so a saved service has a category.
const QString kDefaultCategory = QStringLiteral("企业服务");
// Lower case and without the dot, because uploadDocument compares the lowered last part of the
// name. The refusal text there repeats this list and has to change with it.
const QStringList kDocumentExtensions = {
    QStringLiteral("png"), QStringLiteral("jpg"),  QStringLiteral("jpeg"), QStringLiteral("pdf"),
    QStringLiteral("txt"), QStringLiteral("docx"), QStringLiteral("xlsx")};

// The owner's institution row; an owner account without one has nothing to manage.
qint64 ownInstitution(const ServerContext& context, const Caller& caller) {
    // Runs before the lookup, so a caller who is not an owner gets 403 whether or not an
    // institution row exists.
    requireInstitutionOwner(caller);
    if (!context.db
             .scalar(QStringLiteral("SELECT 1 FROM providers WHERE user_id = ?"), {caller.userId})
             .isValid())
        refuse::notFound(QStringLiteral("机构资料不存在。"));
    // The institution has no id of its own: the owner's user id is the provider_id in the other
    // tables.
    return caller.userId;
}

// `active` must be a JSON boolean: the client shows the listing state from exactly that.
std::optional<bool> activeField(const QJsonObject& body) {
    const QJsonValue value = body.value(QStringLiteral("active"));
    // Missing and null both mean "not stated". addService then lists the service, while
    // changeService leaves the listing state as it is.
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    // The numbers 0 and 1 and the string "true" are refused too, not converted.
    if (!value.isBool())
        refuse::badRequest(QStringLiteral("上架状态格式不正确。"));
    return value.toBool();
}

QString limitedText(const QJsonObject& body, const QString& key, const QString& label,
                    int maximum) {
    // Trimming comes first, so surrounding spaces do not count towards the limit, and a text of
    // spaces comes back empty for the caller to judge. The size is in UTF-16 units: a character
    // outside the basic plane, such as many emoji, counts as two.
    const QString text = textField(body, key, label).trimmed();
    if (text.size() > maximum)
        refuse::badRequest(QStringLiteral("%1不能超过%2个字符。").arg(label).arg(maximum));
    return text;
}

struct ServiceContent {
    QString title;
    QString description;
    QString category;
};

// Checks the three texts in the same way for a new and for an edited service. It looks at the
// request body alone, so it cannot fill a gap from the stored row.
ServiceContent serviceContent(const QJsonObject& body) {
    ServiceContent content;
    content.title =
        limitedText(body, QStringLiteral("title"), QStringLiteral("服务名称"), kMaxTitle);
    content.description = limitedText(body, QStringLiteral("description"),
                                      QStringLiteral("服务说明"), kMaxDescription);
    content.category =
        limitedText(body, QStringLiteral("category"), QStringLiteral("分类"), kMaxCategory);
    if (content.title.isEmpty())
        refuse::badRequest(QStringLiteral("请填写服务名称。"));
    // Replaced before the result is returned, so changeService compares and stores the default,
    // not the blank.
    if (content.category.isEmpty())
        content.category = kDefaultCategory;
    return content;
}

// The shape in which list, add and change all return a service. It does not check ownership;
// callers pass only ids they have already tied to the institution. An unknown id gives an empty
// object.
QJsonObject serviceRecord(const ServerContext& context, qint64 id) {
    QSqlQuery query = context.db.run(
        QStringLiteral("SELECT id, title, description, category, active, review_status,"
                       " created_at, updated_at FROM services WHERE id = ?"),
        {id});
    if (!query.next())
        return {};
    return QJsonObject{{QStringLiteral("id"), query.value(0).toLongLong()},
                       {QStringLiteral("title"), query.value(1).toString()},
                       {QStringLiteral("description"), query.value(2).toString()},
                       {QStringLiteral("category"), query.value(3).toString()},
                       {QStringLiteral("active"), query.value(4).toInt() != 0},
                       {QStringLiteral("review_status"), query.value(5).toString()},
                       {QStringLiteral("created_at"), isoTime(query.value(6).toLongLong())},
                       {QStringLiteral("updated_at"), isoTime(query.value(7).toLongLong())}};
}

Reply listOwnServices(const ServerContext& context, const ApiRequest& request) {
    const qint64 provider = ownInstitution(context, request.user());
    QJsonArray services;
    // Ids are collected first and the block closes that query before serviceRecord runs one of its
    // own for each service. This costs one extra query per service but keeps a single definition
    // of the record.
    QList<qint64> ids;
    {
        QSqlQuery query = context.db.run(
            QStringLiteral("SELECT id FROM services WHERE provider_id = ? ORDER BY id"),
            {provider});
        while (query.next())
            ids.append(query.value(0).toLongLong());
    }
    for (qint64 id : ids)
        services.append(serviceRecord(context, id));
    return Reply(services);
}

// The whole body is validated before the insert, so a refused request leaves no row behind.
Reply addService(const ServerContext& context, const ApiRequest& request) {
    const qint64 provider = ownInstitution(context, request.user());
    const QJsonObject body = request.jsonObject();
    const ServiceContent content = serviceContent(body);
    const bool active = activeField(body).value_or(true);
    // Taken once, so created_at and updated_at of a new service are equal.
    const qint64 now = context.now();
    const qint64 id = context.db.insert(
        QStringLiteral("INSERT INTO services(provider_id, title, description, category, active,"
                       " review_status, created_at, updated_at)"
                       " VALUES(?, ?, ?, ?, ?, 'pending', ?, ?)"),
        {provider, content.title, content.description, content.category, int(active), now, now});
    // Has to run before serviceRecord below. The other way round the answer would say 'pending'
    // although the stored row is already approved.
    approvePendingReviews(context);
    qCInfo(lcProvider) << "institution" << provider << "added service" << id;
    return Reply(serviceRecord(context, id), 201);
}

Reply changeService(const ServerContext& context, const ApiRequest& request) {
    const qint64 provider = ownInstitution(context, request.user());
    const qint64 id = request.idParam(QStringLiteral("id"), QStringLiteral("服务不存在。"));
    // The provider condition makes another institution's service look the same as one that does
    // not exist: both give 404.
    QSqlQuery query =
        context.db.run(QStringLiteral("SELECT title, description, category FROM services"
                                      " WHERE id = ? AND provider_id = ?"),
                       {id, provider});
    if (!query.next())
        refuse::notFound(QStringLiteral("服务不存在。"));
    // Kept only for the comparison below. These values do not complete a partial edit, so a body
    // that changes the description has to send the title again.
    const ServiceContent stored{query.value(0).toString(), query.value(1).toString(),
                                query.value(2).toString()};
    // Ends the read before the transaction starts writing to the same table.
    query.finish();

    const QJsonObject body = request.jsonObject();
    const std::optional<bool> active = activeField(body);
    // Presence decides, not the value: a body with only "active" switches the listing and skips
    // the content rules, while one with a "category" key goes through serviceContent in full.
    const bool editsContent = body.contains(QStringLiteral("title")) ||
                              body.contains(QStringLiteral("description")) ||
                              body.contains(QStringLiteral("category"));
    if (!editsContent && !active)
        refuse::badRequest(QStringLiteral("没有需要保存的内容。"));
    const qint64 now = context.now();
    // Covers both updates, so a request that edits the text and switches the listing takes effect
    // as a whole or not at all.
    Database::Transaction transaction(context.db);
    if (editsContent) {
        const ServiceContent content = serviceContent(body);
        // What the hall shows was reviewed: changed content goes back to the review queue.
        const bool changed = content.title != stored.title ||
                             content.description != stored.description ||
                             content.category != stored.category;
        context.db.run(
            QStringLiteral("UPDATE services SET title = ?, description = ?, category = ?,"
                           " review_status = CASE WHEN ? THEN 'pending' ELSE review_status END,"
                           " updated_at = ? WHERE id = ?"),
            {content.title, content.description, content.category, int(changed), now, id});
    }
    // Touches only the listing flag. Taking a service down and putting it back needs no new
    // review.
    if (active) {
        context.db.run(
            QStringLiteral("UPDATE services SET active = ?, updated_at = ? WHERE id = ?"),
            {int(*active), now, id});
    }
    transaction.commit();
    // Runs after the commit and before the record is read, so the answer carries the review state
    // that holds from now on.
    approvePendingReviews(context);
    return Reply(serviceRecord(context, id));
}

// Returns the cities in the order in which setLocation numbered them, not alphabetically.
QJsonArray regionsOf(const ServerContext& context, qint64 provider) {
    QJsonArray regions;
    QSqlQuery query = context.db.run(QStringLiteral("SELECT city FROM provider_regions"
                                                    " WHERE provider_id = ? ORDER BY position"),
                                     {provider});
    while (query.next())
        regions.append(query.value(0).toString());
    return regions;
}

Reply profile(const ServerContext& context, const ApiRequest& request) {
    const qint64 provider = ownInstitution(context, request.user());
    QSqlQuery query = context.db.run(
        QStringLiteral("SELECT name, city, summary, qualification_status, review_note,"
                       " organization_name, qualification_expires_at, qualification_summary"
                       " FROM providers WHERE user_id = ?"),
        {provider});
    // The result needs no check because ownInstitution has just found this row.
    query.next();
    QJsonObject answer{{QStringLiteral("name"), query.value(0).toString()},
                       {QStringLiteral("city"), query.value(1).toString()},
                       {QStringLiteral("summary"), query.value(2).toString()},
                       {QStringLiteral("qualification_status"), query.value(3).toString()},
                       {QStringLiteral("review_note"), query.value(4).toString()},
                       {QStringLiteral("organization_name"), query.value(5).toString()},
                       {QStringLiteral("expires_at"), query.value(6).toString()},
                       {QStringLiteral("qualification_summary"), query.value(7).toString()}};
    // The values are already copied into the answer, so this query can end before the two that
    // follow.
    query.finish();
    answer.insert(QStringLiteral("service_regions"), regionsOf(context, provider));
    answer.insert(QStringLiteral("document_count"),
                  context.db
                      .scalar(QStringLiteral("SELECT COUNT(*) FROM qualification_attachments"
                                             " WHERE provider_id = ?"),
                              {provider})
                      .toLongLong());
    return Reply(answer);
}

// Replaces the city and the complete list of served cities. Nothing is merged with the stored
// list: a body without service_regions, or with null there, clears it.
Reply setLocation(const ServerContext& context, const ApiRequest& request) {
    const qint64 provider = ownInstitution(context, request.user());
    const QJsonObject body = request.jsonObject();
    const QString city =
        limitedText(body, QStringLiteral("city"), QStringLiteral("机构所在城市"), kMaxCity);
    const QJsonValue regionsValue = body.value(QStringLiteral("service_regions"));
    // Missing and null pass because toArray turns both into an empty array. It would do the same
    // to a string or a number, so without this check a malformed value would silently delete the
    // list.
    if (!regionsValue.isUndefined() && !regionsValue.isNull() && !regionsValue.isArray())
        refuse::badRequest(QStringLiteral("可服务城市格式不正确。"));
    QStringList regions;
    for (const QJsonValue& entry : regionsValue.toArray()) {
        if (!entry.isString())
            refuse::badRequest(QStringLiteral("可服务城市格式不正确。"));
        const QString name = entry.toString().trimmed();
        // Blank entries and repeats are dropped rather than refused. The input "上海", " 上海 ", "",
        // "北京" leaves 上海 and 北京, stored at positions 0 and 1.
        if (name.isEmpty() || regions.contains(name))
            continue;
        if (name.size() > kMaxCity)
            refuse::badRequest(QStringLiteral("每个城市名称不能超过%1个字符。").arg(kMaxCity));
        regions.append(name);
    }
    // The form has no limit of its own; the hall's region filter reads every row.
    if (regions.size() > kMaxRegions)
        refuse::badRequest(QStringLiteral("可服务城市最多填写%1个。").arg(kMaxRegions));

    const qint64 now = context.now();
    // The delete and the inserts must succeed together. Without the transaction a failure in
    // between would leave the institution with part of its list, or none.
    Database::Transaction transaction(context.db);
    context.db.run(QStringLiteral("UPDATE providers SET city = ?, city_key = ?, updated_at = ?"
                                  " WHERE user_id = ?"),
                   {city, city.isEmpty() ? QString() : regionKey(city), now, provider});
    context.db.run(QStringLiteral("DELETE FROM provider_regions WHERE provider_id = ?"),
                   {provider});
    // Old rows are gone by now, so numbering starts at 0 again without gaps or clashes.
    for (int i = 0; i < regions.size(); ++i) {
        context.db.run(QStringLiteral("INSERT INTO provider_regions(provider_id, position, city,"
                                      " city_key) VALUES(?, ?, ?, ?)"),
                       {provider, i, regions[i], regionKey(regions[i])});
    }
    transaction.commit();
    return okReply();
}

// Describes a document without its content. The kind is fixed because uploadDocument accepts no
// other.
QJsonObject documentRecord(qint64 id, const QString& filename, qint64 size, qint64 createdAt) {
    return QJsonObject{{QStringLiteral("id"), id},
                       {QStringLiteral("filename"), filename},
                       {QStringLiteral("kind"), QStringLiteral("file")},
                       {QStringLiteral("size"), size},
                       {QStringLiteral("created_at"), isoTime(createdAt)}};
}

Reply listDocuments(const ServerContext& context, const ApiRequest& request) {
    const qint64 provider = ownInstitution(context, request.user());
    QJsonArray documents;
    // Leaves the content column out of the query, so listing does not load files of up to 8 MiB
    // each.
    QSqlQuery query = context.db.run(
        QStringLiteral("SELECT id, filename, size, created_at FROM qualification_attachments"
                       " WHERE provider_id = ? ORDER BY id"),
        {provider});
    while (query.next()) {
        documents.append(documentRecord(query.value(0).toLongLong(), query.value(1).toString(),
                                        query.value(2).toLongLong(), query.value(3).toLongLong()));
    }
    return Reply(documents);
}

// The name part of an uploaded file name: no folders, no control characters, not empty.
QString safeUploadName(const QString& sent) {
    static const QRegularExpression separators(QStringLiteral("[/\\\\]"));
    // Splits at both kinds of slash, whatever system the client runs on: "C:\docs\a.pdf" and
    // "docs/a.pdf" both give "a.pdf". split returns at least one part even for an empty string, so
    // constLast has something to return.
    QString name = sent.split(separators).constLast();
    name.remove(QRegularExpression(QStringLiteral("[\\x00-\\x1f\\x7f]")));
    name = name.trimmed();
    // Leading dots go, so the name cannot be "..", nor a hidden file on Unix systems. ".pdf"
    // becomes "pdf", which uploadDocument then refuses because it has no dot.
    while (name.startsWith(QLatin1Char('.')))
        name.remove(0, 1);
    // The result may be empty, for instance for "docs/"; the caller has to check for that.
    return name.left(kMaxFilename);
}

// Checks run from cheap to costly: the kind, then the name, then the decoding of the content. Only
// a file that passes all of them reaches the insert.
Reply uploadDocument(const ServerContext& context, const ApiRequest& request) {
    const qint64 provider = ownInstitution(context, request.user());
    const QJsonObject body = request.jsonObject();
    const QString kind = textField(body, QStringLiteral("kind"), QStringLiteral("文件类型"));
    if (kind != QLatin1String("file"))
        refuse::badRequest(QStringLiteral("资质资料只能以文件形式上传。"));
    const QString filename =
        safeUploadName(textField(body, QStringLiteral("filename"), QStringLiteral("文件名")));
    // Taken from the cleaned and shortened name, the one that gets stored. "Report.PDF" gives
    // "pdf", and "a.pdf.exe" gives "exe" and is refused.
    const QString extension = filename.section(QLatin1Char('.'), -1).toLower();
    // The test for a dot is needed because section returns the whole text when there is none: a
    // file named just "pdf" would otherwise pass as its own extension.
    if (filename.isEmpty() || !filename.contains(QLatin1Char('.')) ||
        !kDocumentExtensions.contains(extension))
        refuse::badRequest(
            QStringLiteral("仅支持 png、jpg、jpeg、pdf、txt、docx、xlsx 格式的资料。"));
    const QByteArray encoded =
        textField(body, QStringLiteral("content_base64"), QStringLiteral("文件内容")).toLatin1();
    // The strict option matters: by default Qt skips characters that are not base64, and a damaged
    // upload would be stored as a different file without notice.
    const auto decoded =
        QByteArray::fromBase64Encoding(encoded, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        refuse::badRequest(QStringLiteral("文件内容不是有效的 base64 编码。"));
    const QByteArray& content = *decoded;
    if (content.isEmpty())
        refuse::badRequest(QStringLiteral("文件内容为空。"));
    // Measures the decoded file. The body limit of the route covers the encoded request and does
    // not replace this check.
    if (content.size() > kMaxDocumentBytes)
        refuse::badRequest(QStringLiteral("单个文件不能超过8MB"));

    const qint64 now = context.now();
    const qint64 id = context.db.insert(
        QStringLiteral("INSERT INTO qualification_attachments(provider_id, uploader_id, filename,"
                       " size, content, created_at) VALUES(?, ?, ?, ?, ?, ?)"),
        {provider, request.user().userId, filename, qint64(content.size()), content, now});
    qCInfo(lcProvider) << "institution" << provider << "uploaded qualification document" << id;
    return Reply(documentRecord(id, filename, content.size(), now), 201);
}

// Needs both tests: the pattern fixes the digits and hyphens, and QDate rejects days that do not
// exist. "2025-2-3" fails the first, "2025-02-30" the second.
bool isCalendarDate(const QString& text) {
    static const QRegularExpression shape(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    return shape.match(text).hasMatch() &&
           QDate::fromString(text, QStringLiteral("yyyy-MM-dd")).isValid();
}

Reply submitQualification(const ServerContext& context, const ApiRequest& request) {
    const qint64 provider = ownInstitution(context, request.user());
    const QJsonObject body = request.jsonObject();
    // Both boxes must be ticked before anything else is looked at; the consent record below writes
    // 1 and 1 on the strength of this check.
    if (!boolField(body, QStringLiteral("terms_accepted")) ||
        !boolField(body, QStringLiteral("privacy_read")))
        refuse::badRequest(QStringLiteral("请阅读并勾选同意账号认证服务条款"));
    // The dialog shows the certification terms; their digest must be the current one.
    requireConsent(body, {QStringLiteral("authentication")});
    const QString organization = limitedText(body, QStringLiteral("organization_name"),
                                             QStringLiteral("机构名称"), kMaxOrganizationName);
    const QString summary =
        limitedText(body, QStringLiteral("qualification_summary"),
                    QStringLiteral("机构介绍及资质说明"), kMaxQualificationSummary);
    const QString expiresAt =
        textField(body, QStringLiteral("expires_at"), QStringLiteral("资质有效期")).trimmed();
    if (organization.isEmpty())
        refuse::badRequest(QStringLiteral("请填写机构名称。"));
    // Empty is allowed and means no expiry date. Everything else must be a real date, since it is
    // stored as text just as it was sent.
    if (!expiresAt.isEmpty() && !isCalendarDate(expiresAt))
        refuse::badRequest(QStringLiteral("资质有效期请按 YYYY-MM-DD 填写，无到期日可留空。"));

    const qint64 now = context.now();
    // Joins the submission and its consent record, so that neither is stored without the other.
    Database::Transaction transaction(context.db);
    // Every submission, first or repeated, waits for a new review.
    context.db.run(
        QStringLiteral("UPDATE providers SET organization_name = ?, qualification_expires_at = ?,"
                       " qualification_summary = ?, qualification_status = 'pending',"
                       " review_note = '', updated_at = ? WHERE user_id = ?"),
        {organization, expiresAt, summary, now, provider});
    // Stored as sent, after requireConsent has checked it, so the record shows which document
    // versions the owner agreed to.
    const QJsonObject digests = body.value(QStringLiteral("document_digests")).toObject();
    context.db.run(
        QStringLiteral("INSERT INTO consent_records(user_id, event, terms_accepted,"
                       " privacy_read, document_digests, created_at)"
                       " VALUES(?, 'qualification', 1, 1, ?, ?)"),
        {provider, QString::fromUtf8(QJsonDocument(digests).toJson(QJsonDocument::Compact)), now});
    transaction.commit();
    // Last, since it acts on rows that are pending at that moment; before the update above it
    // would miss this submission.
    approvePendingReviews(context);
    qCInfo(lcProvider) << "institution" << provider << "submitted its qualification";
    return okReply();
}

} // namespace

// Approves every pending service and institution, not just the caller's, so rows left waiting from
// before approveAll was switched on are approved too. Does nothing when the setting is off. It
// changes no timestamps.
void approvePendingReviews(const ServerContext& context) {
    if (!context.config.approveAll)
        return;
    context.db.run(QStringLiteral("UPDATE services SET review_status = 'approved'"
                                  " WHERE review_status = 'pending'"));
    context.db.run(QStringLiteral("UPDATE providers SET qualification_status = 'approved',"
                                  " review_note = '' WHERE qualification_status = 'pending'"));
}

void registerProviderSettingsRoutes(Router& router, ServerContext&) {
    // The role lets staff members through as well, because they share it. Each handler therefore
    // still has to go through ownInstitution; a new route that skips it would be open to staff.
    const auto owner = [] { return RouteOptions::loggedIn({QStringLiteral("provider")}); };
    router.get(QStringLiteral("/provider/services"), owner(), listOwnServices);
    router.post(QStringLiteral("/provider/services"), owner(), addService);
    router.post(QStringLiteral("/provider/services/{id}"), owner(), changeService);
    router.get(QStringLiteral("/provider/profile"), owner(), profile);
    router.post(QStringLiteral("/provider/location"), owner(), setLocation);
    router.get(QStringLiteral("/provider/qualification/attachments"), owner(), listDocuments);
    router.post(QStringLiteral("/provider/qualification/attachments"),
                owner().withBodyLimit(kUploadBodyLimit), uploadDocument);
    router.post(QStringLiteral("/provider/qualification"), owner(), submitQualification);
}

} // namespace yvn::dev
