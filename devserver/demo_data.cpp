/*
 * Fills a development database once with accounts, institutions and their services, policy items
 * and one reminder subscription. Constant lists describe the institutions and the building blocks
 * of the policy items, and seedDemoData() turns them into rows. It starts the slow password hashes
 * in parallel, then writes everything in one transaction: users first, then each provider with its
 * regions and services, because later rows need the ids of earlier ones. A flag in the meta table,
 * set in that same transaction, makes later calls return without changes. The tables must exist
 * already, so Database::migrate() has to run before.
 */
#include "demo_data.h"

#include "city_table.h"
#include "password_hash.h"
#include "server_context.h"

#include <QDateTime>
#include <QLoggingCategory>
#include <QTimeZone>

#include <future>
#include <vector>

Q_LOGGING_CATEGORY(lcDemo, "yvn.devserver.demo")

namespace yvn::dev {

namespace {

// Filled by position, so the order of the fields matters. An entry with three texts gets the
// defaults, approved and active; a fourth text replaces the review status, and only after it can
// the active flag be given.
struct DemoService {
    QString category;
    QString title;
    QString description;
    QString reviewStatus = QStringLiteral("approved");
    bool active = true;
};

// One institution together with the account that owns it, also filled by position. The username
// and contact go into the users row, while the name, city, summary and status go into the
// providers row; regions and services become rows of their own that point to the provider.
struct DemoInstitution {
    QString username;
    QString name;
    QString contact; // display name of the owner account
    QString city;
    // Cities, provinces and 全国 can be mixed, since each entry is stored with its regionKey(): "四川"
    // here gets the same key as "四川省" elsewhere. The list order is kept in the position column.
    QStringList regions;
    QString summary;
    // Also decides the review note: "approved" gets a short text, every other value an empty one.
    QString qualificationStatus = QStringLiteral("approved");
    // Copied to the is_demo column of the owner's account, the provider and each of its services.
    bool isDemo = false;
    QList<DemoService> services;
};

// Fifteen institutions, whose order here sets their sort_order. The first one covers the states a
// service can show: five are approved and active, one is pending, and one is approved but
// inactive. The last one is the opposite case, an approved service under a pending institution.
// Usernames must differ, because seedDemoData() finds the user id of each provider by its
// username.
QList<DemoInstitution> institutions() {
    using S = DemoService;
    // An inactive service has to state its review status as well, because the active flag comes
    // after it in the field order.
    const QString approved = QStringLiteral("approved");
    return {
        {DemoAccounts::kInstitution,
         QStringLiteral("云帆企业服务（演示）"),
         QStringLiteral("云帆客服主管"),
         QStringLiteral("杭州"),
         {QStringLiteral("杭州"), QStringLiteral("上海"), QStringLiteral("随州")},
         QStringLiteral("平台演示机构，提供公司注册、代理记账、税务咨询和商标申请的一站式服务，可在"
                        "线咨询后报价。"),
         approved,
         true,
         {S{QStringLiteral("工商代办"), QStringLiteral("有限公司注册一站式代办"),
            QStringLiteral("核名、章程、营业执照、刻章、银行开户全流程代办，线上提交材料，最快3个工"
                           "作日领照。")},
          S{QStringLiteral("代理记账"), QStringLiteral("小规模纳税人代理记账"),
            QStringLiteral("每月做账报税、季度申报、年度汇算清缴与工商年报，专属会计跟进。")},
          S{QStringLiteral("税务咨询"), QStringLiteral("初创企业税务筹划咨询"),
            QStringLiteral("梳理适用的税收优惠政策，给出合规的纳税方案和发票管理建议。")},
          S{QStringLiteral("商标专利"), QStringLiteral("商标注册申请"),
            QStringLiteral("商标查询、类别规划、申请文件撰写与递交，跟进审查进度直至下证。")},
          S{QStringLiteral("其他服务"), QStringLiteral("企业年报公示代办"),
            QStringLiteral("代为填报国家企业信用信息公示系统年度报告，避免被列入经营异常名录。")},
          S{QStringLiteral("工商代办"), QStringLiteral("跨境电商备案代办（审核中）"),
            QStringLiteral("新提交的服务，等待平台审核后展示。"), QStringLiteral("pending")},
          S{QStringLiteral("企业管理"), QStringLiteral("股权架构设计（已下架）"),
            QStringLiteral("暂停接单的服务，不在服务大厅展示。"), approved, false}}},
        {QStringLiteral("jinghua_caishui"),
         QStringLiteral("京华知信财税咨询"),
         QStringLiteral("王会计"),
         QStringLiteral("北京"),
         {QStringLiteral("北京"), QStringLiteral("天津")},
         QStringLiteral("深耕北京中小企业财税服务十余年，团队含注册会计师和税务师。"),
         approved,
         false,
         {S{QStringLiteral("代理记账"), QStringLiteral("一般纳税人代理记账"),
            QStringLiteral("适合有进项抵扣需求的企业，含发票认证、纳税申报和财务报表。")},
          S{QStringLiteral("税务咨询"), QStringLiteral("研发费用加计扣除专项咨询"),
            QStringLiteral("协助归集研发费用、准备留存备查资料，降低税务风险。")},
          S{QStringLiteral("审计服务"), QStringLiteral("年度财务报表审计"),
            QStringLiteral("出具年度审计报告，满足招投标、融资和高新技术企业认定需要。")},
          S{QStringLiteral("资产评估"), QStringLiteral("无形资产评估"),
            QStringLiteral("专利、商标、软件著作权等无形资产的价值评估，可用于出资和质押融资。")}}},
        {QStringLiteral("hupu_legal"),
         QStringLiteral("沪浦法务咨询"),
         QStringLiteral("陈律师"),
         QStringLiteral("上海"),
         {QStringLiteral("上海"), QStringLiteral("苏州"), QStringLiteral("杭州")},
         QStringLiteral("专注企业合同、劳动用工和招投标合规的法律服务团队。"),
         approved,
         false,
         {S{QStringLiteral("法律服务"), QStringLiteral("企业常年法律顾问"),
            QStringLiteral("合同审核、法律咨询、律师函出具，按年服务，响应及时。")},
          S{QStringLiteral("法律服务"), QStringLiteral("劳动争议咨询与代理"),
            QStringLiteral("劳动合同、竞业限制、解除纠纷的咨询及仲裁代理。")},
          S{QStringLiteral("企业管理"), QStringLiteral("企业合规体系搭建"),
            QStringLiteral("结合行业监管要求，建立合规制度、培训和内部审查流程。")},
          S{QStringLiteral("招标代理"), QStringLiteral("投标文件合规审查"),
            QStringLiteral("审查投标文件的资格条件、响应性和报价风险，降低废标概率。")}}},
        {QStringLiteral("xihu_ip"),
         QStringLiteral("西湖知识产权事务所"),
         QStringLiteral("周顾问"),
         QStringLiteral("杭州"),
         {QStringLiteral("杭州"), QStringLiteral("宁波"), QStringLiteral("全国")},
         QStringLiteral("提供商标、专利、著作权及资质办理服务，可跨城市线上办理。"),
         approved,
         false,
         {S{QStringLiteral("商标专利"), QStringLiteral("发明专利申请"),
            QStringLiteral("技术交底、专利检索、申请文件撰写和审查意见答复。")},
          S{QStringLiteral("商标专利"), QStringLiteral("软件著作权登记"),
            QStringLiteral("准备源程序和说明书材料，代为提交登记申请。")},
          S{QStringLiteral("资质类"), QStringLiteral("ICP经营许可证办理"),
            QStringLiteral("增值电信业务经营许可证申请材料准备与递交。")},
          S{QStringLiteral("资质类"), QStringLiteral("建筑业企业资质申办"),
            QStringLiteral("施工总承包、专业承包资质的条件评估与申报辅导。")}}},
        {QStringLiteral("tianfu_xiangmu"),
         QStringLiteral("天府项目申报服务中心"),
         QStringLiteral("刘经理"),
         QStringLiteral("成都"),
         {QStringLiteral("成都"), QStringLiteral("绵阳"), QStringLiteral("重庆")},
         QStringLiteral("熟悉四川省和成都市各类产业扶持政策，协助企业申报项目资金。"),
         approved,
         false,
         {S{QStringLiteral("项目申报"), QStringLiteral("专精特新中小企业申报"),
            QStringLiteral("对照认定条件进行评估，辅导准备申报材料和佐证资料。")},
          S{QStringLiteral("项目申报"), QStringLiteral("高新技术企业认定申报"),
            QStringLiteral("知识产权、研发费用、科技人员等条件梳理与申报全程辅导。")},
          S{QStringLiteral("项目申报"), QStringLiteral("科技型中小企业评价入库"),
            QStringLiteral("协助完成科技型中小企业信息填报和评价入库。")},
          S{QStringLiteral("企业管理"), QStringLiteral("企业发展规划咨询"),
            QStringLiteral("结合产业政策制定三年发展规划，明确申报和融资路径。")}}},
        {QStringLiteral("suizhou_bianzhong"),
         QStringLiteral("随州编钟企业服务"),
         QStringLiteral("黄主任"),
         QStringLiteral("随州"),
         {QStringLiteral("随州"), QStringLiteral("襄阳"), QStringLiteral("武汉")},
         QStringLiteral("扎根随州的本地企业服务机构，办理工商、记账和创业贷款申请。"),
         approved,
         false,
         {S{QStringLiteral("工商代办"), QStringLiteral("个体工商户注册与变更"),
            QStringLiteral("个体户设立、变更、注销登记代办，材料齐全当天提交。")},
          S{QStringLiteral("代理记账"), QStringLiteral("个体户与小微企业记账报税"),
            QStringLiteral("按月记账、按季申报，适合初创小微企业。")},
          S{QStringLiteral("贷款"), QStringLiteral("创业担保贷款申请辅导"),
            QStringLiteral("协助符合条件的创业者准备创业担保贷款申请材料。")},
          S{QStringLiteral("担保"), QStringLiteral("融资担保对接服务"),
            QStringLiteral("对接本地融资担保机构，协助企业完成担保申请。")}}},
        {QStringLiteral("yangcheng_ziben"),
         QStringLiteral("羊城资本顾问"),
         QStringLiteral("林总"),
         QStringLiteral("广州"),
         {QStringLiteral("广州"), QStringLiteral("深圳"), QStringLiteral("佛山")},
         QStringLiteral("为成长型企业提供上市辅导、股权融资和资产评估服务。"),
         approved,
         false,
         {S{QStringLiteral("上市辅导"), QStringLiteral("北交所上市前期辅导"),
            QStringLiteral("规范财务与治理结构，梳理上市条件和时间表。")},
          S{QStringLiteral("天使投资"), QStringLiteral("天使轮融资对接"),
            QStringLiteral("商业计划书打磨、投资机构对接和投资协议条款咨询。")},
          S{QStringLiteral("资产评估"), QStringLiteral("企业整体价值评估"),
            QStringLiteral("用于股权转让、增资扩股的企业价值评估报告。")}}},
        {QStringLiteral("pengcheng_sheji"),
         QStringLiteral("鹏城建筑设计咨询"),
         QStringLiteral("郑工"),
         QStringLiteral("深圳"),
         {QStringLiteral("深圳"), QStringLiteral("东莞"), QStringLiteral("广州")},
         QStringLiteral("建筑设计、工程监理和造价咨询一体化服务。"),
         approved,
         false,
         {S{QStringLiteral("建筑设计"), QStringLiteral("厂房及办公楼方案设计"),
            QStringLiteral("从方案到施工图的设计服务，配合报建审批。")},
          S{QStringLiteral("工程监管"), QStringLiteral("工程施工监理"),
            QStringLiteral("质量、进度、安全全过程监理，出具监理日志和报告。")},
          S{QStringLiteral("工程造价"), QStringLiteral("工程量清单与招标控制价编制"),
            QStringLiteral("依据图纸编制工程量清单和控制价，提供造价审核。")}}},
        {QStringLiteral("jiangcheng_wenhua"),
         QStringLiteral("江城文化传媒"),
         QStringLiteral("何经纪"),
         QStringLiteral("武汉"),
         {QStringLiteral("武汉"), QStringLiteral("随州"), QStringLiteral("宜昌")},
         QStringLiteral("文化经纪、活动策划与品牌传播服务。"),
         approved,
         false,
         {S{QStringLiteral("文化经纪"), QStringLiteral("艺人及创作者经纪代理"),
            QStringLiteral("商务洽谈、合同审核与演出安排。")},
          S{QStringLiteral("文化传播"), QStringLiteral("企业品牌故事短片制作"),
            QStringLiteral("脚本策划、拍摄剪辑和多平台发布。")},
          S{QStringLiteral("演出礼仪"), QStringLiteral("开业庆典与会议礼仪"),
            QStringLiteral("礼仪人员、主持人和舞台搭建一站式服务。")},
          S{QStringLiteral("体育经纪"), QStringLiteral("体育赛事赞助对接"),
            QStringLiteral("为企业对接城市马拉松、篮球联赛等赛事赞助资源。")}}},
        {QStringLiteral("zhiyuan_jiaoyu"),
         QStringLiteral("知远教育咨询"),
         QStringLiteral("孙老师"),
         QStringLiteral("北京"),
         {QStringLiteral("北京"), QStringLiteral("全国")},
         QStringLiteral("企业培训方案与留学规划咨询。"),
         approved,
         false,
         {S{QStringLiteral("教育咨询"), QStringLiteral("企业员工培训方案设计"),
            QStringLiteral("根据岗位能力模型设计培训课程和考核方案。")},
          S{QStringLiteral("出国留学"), QStringLiteral("研究生留学申请规划"),
            QStringLiteral("选校定位、文书指导与签证材料准备。")}}},
        {QStringLiteral("huangpu_guanggao"),
         QStringLiteral("黄浦广告创意"),
         QStringLiteral("吴设计"),
         QStringLiteral("上海"),
         {QStringLiteral("上海"), QStringLiteral("杭州"), QStringLiteral("南京")},
         QStringLiteral("品牌视觉设计与整合营销传播服务。"),
         approved,
         false,
         {S{QStringLiteral("广告设计"), QStringLiteral("企业标志与视觉识别系统设计"),
            QStringLiteral("标志、标准色、名片和宣传物料的整套设计。")},
          S{QStringLiteral("广告传播"), QStringLiteral("新媒体广告投放代运营"),
            QStringLiteral("投放策略制定、素材制作和效果复盘。")}}},
        {QStringLiteral("rongcheng_jinrong"),
         QStringLiteral("蓉城金融服务"),
         QStringLiteral("赵经理"),
         QStringLiteral("成都"),
         {QStringLiteral("成都"), QStringLiteral("四川")},
         QStringLiteral("为中小企业提供贷款、担保和保险代理咨询。"),
         approved,
         false,
         {S{QStringLiteral("贷款"), QStringLiteral("小微企业经营贷款咨询"),
            QStringLiteral("梳理企业资质，匹配合适的银行经营贷产品。")},
          S{QStringLiteral("担保"), QStringLiteral("工程履约保函办理"),
            QStringLiteral("协助办理投标、履约和预付款保函。")},
          S{QStringLiteral("保险代理"), QStringLiteral("企业财产与雇主责任险代理"),
            QStringLiteral("比较多家保险公司方案，代为投保和理赔协助。")}}},
        {QStringLiteral("qiantang_zhaobiao"),
         QStringLiteral("钱塘招标代理"),
         QStringLiteral("钱主管"),
         QStringLiteral("杭州"),
         {QStringLiteral("杭州"), QStringLiteral("浙江")},
         QStringLiteral("政府采购与工程招标代理，熟悉浙江省公共资源交易流程。"),
         approved,
         false,
         {S{QStringLiteral("招标代理"), QStringLiteral("政府采购项目招标代理"),
            QStringLiteral("采购文件编制、开标评标组织和中标公告发布。")},
          S{QStringLiteral("工程造价"), QStringLiteral("工程结算审核"),
            QStringLiteral("竣工结算审核，出具审核报告。")},
          S{QStringLiteral("其他服务"), QStringLiteral("供应商入库与资格预审辅导"),
            QStringLiteral("协助企业完成政府采购供应商注册和资格预审材料。")}}},
        {QStringLiteral("chutian_shenji"),
         QStringLiteral("楚天审计咨询"),
         QStringLiteral("谭审计师"),
         QStringLiteral("武汉"),
         {QStringLiteral("武汉"), QStringLiteral("随州"), QStringLiteral("湖北")},
         QStringLiteral("审计、验资和财务尽职调查服务。"),
         approved,
         false,
         {S{QStringLiteral("审计服务"), QStringLiteral("专项审计与验资"),
            QStringLiteral("高新技术企业专项审计、研发费用专项审计和验资报告。")},
          S{QStringLiteral("代理记账"), QStringLiteral("账务整理与补账"),
            QStringLiteral("历史账目梳理、补账和规范建账。")},
          S{QStringLiteral("资产评估"), QStringLiteral("设备及存货评估"),
            QStringLiteral("机器设备、存货的价值评估，可用于抵押融资。")}}},
        // Submitted but not yet reviewed: its services stay out of the service hall.
        {QStringLiteral("mingdao_caishui"),
         QStringLiteral("明道财税（资料审核中）"),
         QStringLiteral("明道客服"),
         QStringLiteral("杭州"),
         {QStringLiteral("杭州")},
         QStringLiteral("新入驻机构，资质审核中。"),
         QStringLiteral("pending"),
         false,
         {S{QStringLiteral("代理记账"), QStringLiteral("代理记账（待审核机构）"),
            QStringLiteral("机构资质审核通过前不展示。")}}},
    };
}

// Policy sources by region: the region tag, the place name used in titles and agencies, the
// host of its government portal (before the domain suffix) and its short form in document
// numbers.
struct PolicyRegion {
    // Stored as the region of the item, with its regionKey() beside it. "浙江省" gets the key 浙江,
    // which is one of the keys regionMatchKeys() returns for 杭州, so provincial items also match a
    // search for the city.
    QString region;
    // An empty place marks the national source: the agency and host then come from the category,
    // and {P} vanishes from the title.
    QString place;
    // Used for every category of the region, so all items of one city or province share the same
    // host.
    QString hostPrefix;
    // First part of a document number, ahead of the category's numberWord.
    QString abbreviation;
    // Turns an agency ending in "局" into one ending in "厅"; cities, including 北京 and 上海, leave it
    // false.
    bool province = false;
};

// The position of a row enters the arithmetic in seedDemoData(): it selects the titles, decides
// whether a category gets one item or two, and shifts the running index. A row inserted in the
// middle therefore changes the titles, dates and numbers of the items after it, while a row added
// at the end leaves the earlier ones as they are.
const QList<PolicyRegion>& policyRegions() {
    static const QList<PolicyRegion> regions = {
        {QStringLiteral("全国"), QString(), QString(), QStringLiteral("国")},
        {QStringLiteral("北京"), QStringLiteral("北京市"), QStringLiteral("www.beijing"),
         QStringLiteral("京")},
        {QStringLiteral("上海"), QStringLiteral("上海市"), QStringLiteral("www.shanghai"),
         QStringLiteral("沪")},
        {QStringLiteral("杭州"), QStringLiteral("杭州市"), QStringLiteral("www.hangzhou"),
         QStringLiteral("杭")},
        {QStringLiteral("成都"), QStringLiteral("成都市"), QStringLiteral("www.chengdu"),
         QStringLiteral("成")},
        {QStringLiteral("随州"), QStringLiteral("随州市"), QStringLiteral("www.suizhou"),
         QStringLiteral("随")},
        {QStringLiteral("武汉"), QStringLiteral("武汉市"), QStringLiteral("www.wuhan"),
         QStringLiteral("武")},
        {QStringLiteral("广州"), QStringLiteral("广州市"), QStringLiteral("www.gz"),
         QStringLiteral("穗")},
        {QStringLiteral("深圳"), QStringLiteral("深圳市"), QStringLiteral("www.sz"),
         QStringLiteral("深")},
        {QStringLiteral("浙江省"), QStringLiteral("浙江省"), QStringLiteral("www.zj"),
         QStringLiteral("浙"), true},
        {QStringLiteral("湖北省"), QStringLiteral("湖北省"), QStringLiteral("www.hubei"),
         QStringLiteral("鄂"), true},
        {QStringLiteral("四川省"), QStringLiteral("四川省"), QStringLiteral("www.sc"),
         QStringLiteral("川"), true},
        {QStringLiteral("广东省"), QStringLiteral("广东省"), QStringLiteral("www.gd"),
         QStringLiteral("粤"), true},
    };
    return regions;
}

// What one policy category contributes to an item. The local fields are combined with a
// PolicyRegion, and the national ones replace them when the region has no place name.
struct PolicyCategory {
    // Besides being stored, this name is compared in seedDemoData(), where 招考录用 items get no
    // document number; renaming it there or here means changing both.
    QString name;
    QString localAgency; // after the place name; "局" becomes "厅" for a province
    QString nationalAgency;
    // Without the domain suffix, like PolicyRegion::hostPrefix, since both are joined with the
    // same configured suffix.
    QString nationalHost;
    QString numberWord; // the agency's part of a document number
    // One complete sentence, set between the announcement of the title and the closing note of the
    // stored summary.
    QString summary;
    // Must not be empty, because the title is picked with a remainder by the size of this list.
    QStringList titles; // {P}: place name, {Y}: year
};

// Seven categories with four titles each. When a region has two items in a category, the second
// title lies two places after the first; with four titles these always differ, whereas a list of
// two would give the same title twice. As with the regions, the order of the rows feeds the
// running index.
const QList<PolicyCategory>& policyCategories() {
    static const QList<PolicyCategory> categories = {
        {QStringLiteral("招考录用"),
         QStringLiteral("人力资源和社会保障局"),
         QStringLiteral("国家公务员局"),
         QStringLiteral("www.scs"),
         QStringLiteral("人社"),
         QStringLiteral("本次招录面向社会公开进行，报名、资格审查、笔试和面试安排详见原文。"),
         {QStringLiteral("{P}{Y}年度考试录用公务员公告"),
          QStringLiteral("{P}{Y}年事业单位公开招聘工作人员公告"),
          QStringLiteral("{P}{Y}年高层次人才引进公告"),
          QStringLiteral("关于{P}{Y}年度公开遴选公务员的公告")}},
        {QStringLiteral("政府采购"),
         QStringLiteral("公共资源交易中心"),
         QStringLiteral("中国政府采购网"),
         QStringLiteral("www.ccgp"),
         QStringLiteral("采"),
         QStringLiteral("采购项目的预算金额、供应商资格要求和投标截止时间详见原文。"),
         {QStringLiteral("{P}政务云服务采购项目公开招标公告"),
          QStringLiteral("{P}{Y}年度政府采购意向公开"),
          QStringLiteral("{P}中小企业公共服务平台运营项目中标结果公告"),
          QStringLiteral("{P}办公设备框架协议采购征集公告")}},
        {QStringLiteral("项目申报"),
         QStringLiteral("发展和改革委员会"),
         QStringLiteral("国家发展和改革委员会"),
         QStringLiteral("www.ndrc"),
         QStringLiteral("发改"),
         QStringLiteral(
             "符合条件的企业可通过政务服务网提交申报材料，主管部门将组织评审并公示结果。"),
         {QStringLiteral("关于组织申报{Y}年度{P}专精特新中小企业的通知"),
          QStringLiteral("关于开展{Y}年度{P}高新技术企业认定工作的通知"),
          QStringLiteral("关于申报{Y}年{P}服务业发展引导资金项目的通知"),
          QStringLiteral("关于组织{Y}年度{P}企业技术改造项目申报的通知")}},
        {QStringLiteral("通知公告"),
         QStringLiteral("人民政府办公室"),
         QStringLiteral("国务院办公厅"),
         QStringLiteral("www"),
         QStringLiteral("政办"),
         QStringLiteral("涉及企业办事流程和时间节点的调整，请相关企业及时关注。"),
         {QStringLiteral("{P}关于进一步优化营商环境的若干措施"),
          QStringLiteral("关于做好{Y}年度{P}企业年报公示工作的通知"),
          QStringLiteral("{P}关于推行企业开办“一网通办”的公告"),
          QStringLiteral("关于调整{P}{Y}年度社会保险缴费基数的通知")}},
        {QStringLiteral("工信"),
         QStringLiteral("经济和信息化局"),
         QStringLiteral("工业和信息化部"),
         QStringLiteral("www.miit"),
         QStringLiteral("经信"),
         QStringLiteral("支持方向包括数字化改造、智能制造和产业链协同，符合条件的企业可申请奖补。"),
         {QStringLiteral("{P}促进中小企业数字化转型若干措施"),
          QStringLiteral("关于组织开展{Y}年{P}工业互联网试点示范项目遴选的通知"),
          QStringLiteral("{P}关于支持制造业企业智能化改造的实施意见"),
          QStringLiteral("关于开展{Y}年{P}中小企业服务月活动的通知")}},
        {QStringLiteral("科技"),
         QStringLiteral("科学技术局"),
         QStringLiteral("科学技术部"),
         QStringLiteral("www.most"),
         QStringLiteral("科"),
         QStringLiteral("重点支持企业研发投入、成果转化和知识产权创造，申报采取网上受理方式。"),
         {QStringLiteral("关于{Y}年度{P}科技计划项目申报的通知"),
          QStringLiteral("关于开展{Y}年{P}科技型中小企业评价工作的通知"),
          QStringLiteral("{P}关于做好技术合同认定登记工作的公告"),
          QStringLiteral("关于组织申报{Y}年{P}知识产权（专利）资助项目的通知")}},
        {QStringLiteral("财税"),
         QStringLiteral("财政局"),
         QStringLiteral("国家税务总局"),
         QStringLiteral("www.chinatax"),
         QStringLiteral("财税"),
         QStringLiteral("符合条件的纳税人可按规定享受优惠，办理方式和适用期限以税务机关公告为准。"),
         {QStringLiteral("{P}关于进一步落实小微企业税费优惠政策的通知"),
          QStringLiteral("{P}增值税小规模纳税人减免增值税政策解读"),
          QStringLiteral("{P}研发费用税前加计扣除政策操作指引"),
          QStringLiteral("{P}关于开展{Y}年度企业所得税汇算清缴的通知")}},
    };
    return categories;
}

// An account whose password is still being hashed. The list of these is complete before the first
// row is written, so all hashes are under way by the time the first one is awaited.
struct PreparedAccount {
    QString username;
    QString displayName;
    QString role;
    // Empty becomes NULL in the users table, as for the staff account.
    QString email;
    // Username of the institution owner a staff account belongs to, empty for every other account.
    // A name is kept here because the ids do not exist until the rows are inserted.
    QString ownerUsername;
    bool isDemo = false;
    // A shared future can be copied, which keeps the whole struct copyable; a plain std::future
    // could only be moved.
    std::shared_future<QString> hash;
};

} // namespace

// Returns true when the data was created and false when the flag shows that an earlier call did
// so. A DatabaseError reaches the caller after the transaction has rolled back; the flag is then
// not set, so the next call starts again from nothing.
bool seedDemoData(ServerContext& context) {
    const Database& db = context.db;
    // Only the flag is checked, not the tables. Deleting demo rows by hand does not bring them
    // back, as long as the flag stays.
    if (db.meta(QStringLiteral("demo_seeded")) == QLatin1String("1"))
        return false;
    // Read once, so that all rows carry the same creation time and the policy dates are counted
    // from a single moment.
    const qint64 now = context.now();
    const int iterations = context.config.passwordIterations;
    // Starts one hash and returns at once. The task holds its own copies of the password and the
    // iteration count, because the reference passed in may be gone before the task runs.
    // std::launch::async forces a real start; with the default policy the work could be put off
    // until get() and then run one after the other.
    const auto hashLater = [iterations](const QString& password) {
        // Seeding hashes many passwords; each is slow on purpose, so they run side by side.
        return std::async(
                   std::launch::async,
                   [password, iterations] { return PasswordHash::make(password, iterations); })
            .share();
    };

    const QList<DemoInstitution> demoInstitutions = institutions();
    // The order matters: each account is inserted in turn, and a staff account needs the id of its
    // owner, so the institutions come before the staff.
    std::vector<PreparedAccount> accounts;
    accounts.push_back({DemoAccounts::kCustomer,
                        QStringLiteral("演示客户"),
                        QStringLiteral("customer"),
                        QStringLiteral("demo_customer@example.com"),
                        {},
                        true,
                        hashLater(DemoAccounts::kCustomerPassword)});
    for (const DemoInstitution& institution : demoInstitutions) {
        // The username, not isDemo, chooses the password: the first institution has its own, and
        // the others share one. Each is still hashed in a separate call.
        const bool isMainDemo = institution.username == DemoAccounts::kInstitution;
        accounts.push_back({institution.username,
                            institution.contact,
                            QStringLiteral("provider"),
                            institution.username + QStringLiteral("@example.com"),
                            {},
                            institution.isDemo,
                            hashLater(isMainDemo ? DemoAccounts::kInstitutionPassword
                                                 : DemoAccounts::kOtherInstitutionPassword)});
    }
    // Has the role "provider" like an owner; what makes it staff is the owner name, which becomes
    // institution_owner_id.
    accounts.push_back({DemoAccounts::kStaff,
                        QStringLiteral("演示客服小林"),
                        QStringLiteral("provider"),
                        {},
                        DemoAccounts::kInstitution,
                        false,
                        hashLater(DemoAccounts::kStaffPassword)});
    accounts.push_back({DemoAccounts::kAdmin,
                        QStringLiteral("平台管理员"),
                        QStringLiteral("admin"),
                        QStringLiteral("platform_admin@example.com"),
                        {},
                        false,
                        hashLater(DemoAccounts::kAdminPassword)});

    // Covers everything up to commit(), so an exception on the way leaves neither half of the data
    // nor the flag behind. The write lock is taken here, after the hash tasks have been started.
    Database::Transaction transaction(db);
    // Maps a username to its new row id. The staff row, the providers and the reminder
    // subscription at the end all take their user ids from it.
    QHash<QString, qint64> userIds;
    for (const PreparedAccount& account : accounts) {
        // The typed null makes run() store NULL for accounts without an owner. For a name not
        // inserted yet, value() would give 0, which is why owners must come earlier in the list.
        const QVariant owner = account.ownerUsername.isEmpty()
                                   ? QVariant(QMetaType::fromType<qint64>())
                                   : QVariant(userIds.value(account.ownerUsername));
        // An empty QString would be stored as empty text by run(), so a missing address needs the
        // typed null to become NULL.
        const QVariant email = account.email.isEmpty() ? QVariant(QMetaType::fromType<QString>())
                                                       : QVariant(account.email);
        // get() waits until this account's hash is ready and throws again whatever the task threw,
        // which also ends in a rollback. Later hashes keep running meanwhile, so the loop waits
        // about as long as the slowest ones need.
        userIds.insert(account.username,
                       db.insert(QStringLiteral("INSERT INTO users(username, display_name, role,"
                                                " institution_owner_id, password_hash, is_demo,"
                                                " email, created_at, updated_at)"
                                                " VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                                 {account.username, account.displayName, account.role, owner,
                                  account.hash.get(), int(account.isDemo), email, now, now}));
    }

    // Steps of ten, so the fifteen institutions get 10 to 150 and another one can be placed
    // between two of them without renumbering.
    int sortOrder = 10;
    for (const DemoInstitution& institution : demoInstitutions) {
        const qint64 providerId = userIds.value(institution.username);
        // The name is written to both name and organization_name, and the summary to both summary
        // and qualification_summary. The city is stored as given and again as regionKey(), the
        // form used for matching. An institution that is not approved gets an empty review note
        // rather than NULL, since run() stores a null QString as text.
        db.run(QStringLiteral("INSERT INTO providers(user_id, name, city, city_key, summary,"
                              " qualification_status, review_note, organization_name,"
                              " qualification_summary, is_demo, sort_order, created_at, updated_at)"
                              " VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
               {providerId, institution.name, institution.city, regionKey(institution.city),
                institution.summary, institution.qualificationStatus,
                institution.qualificationStatus == QLatin1String("approved")
                    ? QStringLiteral("资质审核通过。")
                    : QString(),
                institution.name, institution.summary, int(institution.isDemo), sortOrder, now,
                now});
        sortOrder += 10;
        // Counts by index because the position, starting at 0, is stored to keep the order of the
        // list.
        for (int i = 0; i < institution.regions.size(); ++i) {
            db.run(
                QStringLiteral("INSERT INTO provider_regions(provider_id, position, city, city_key)"
                               " VALUES(?, ?, ?, ?)"),
                {providerId, i, institution.regions[i], regionKey(institution.regions[i])});
        }
        // The demo mark comes from the institution, while the review status and the active flag
        // belong to the single service, so one institution can have services in different states.
        for (const DemoService& service : institution.services) {
            db.run(QStringLiteral("INSERT INTO services(provider_id, title, description, category,"
                                  " active, review_status, is_demo, created_at, updated_at)"
                                  " VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                   {providerId, service.title, service.description, service.category,
                    int(service.active), service.reviewStatus, int(institution.isDemo), now, now});
        }
    }

    // Policy items: one or two per region and category, published over the last months at
    // half past nine in the morning, China time.
    const QTimeZone china(8 * 3600);
    // A fixed offset of eight hours needs no time zone data on the machine and makes the date
    // below that of China, wherever the server runs.
    const QDateTime today = QDateTime::fromSecsSinceEpoch(now, china);
    QDateTime morning(today.date(), QTime(9, 30), china);
    // At 08:00 the 09:30 of today is still ahead, so the newest item is dated yesterday; from
    // 09:30 on it carries today's date. The dates of all items are counted back from this point.
    if (morning.toSecsSinceEpoch() > now)
        morning = morning.addDays(-1); // nothing is published in the future

    // The year of today in China, used in all titles and document numbers, whatever publication
    // date an item gets.
    const QString year = QString::number(today.date().year());
    // Joined directly to the host in the url, with nothing between them, so the configured value
    // has to bring its own leading dot.
    const QString suffix = context.config.govDomainSuffix;
    // Runs on across all regions and categories and is not reset. It sets the date of an item and
    // whether it has a document number; the loops end with it at 136, the number of items written
    // to the log.
    int index = 0;
    const QList<PolicyRegion>& regions = policyRegions();
    const QList<PolicyCategory>& categories = policyCategories();
    for (int r = 0; r < regions.size(); ++r) {
        const PolicyRegion& region = regions[r];
        for (int c = 0; c < categories.size(); ++c) {
            const PolicyCategory& category = categories[c];
            // Alternates between one and two like a chessboard. Of the 91 pairs of region and
            // category, 45 have an odd sum and get two items, which gives 136 in all.
            const int count = 1 + (r + c) % 2;
            for (int k = 0; k < count; ++k, ++index) {
                // Varies the titles between regions as well as within one. For 北京 (r = 1) and the
                // first category (c = 0), k = 0 gives 3 % 4 = 3 and k = 1 gives 5 % 4 = 1, so the
                // two items use the fourth and the second title.
                QString title = category.titles[(r * 3 + c + k * 2) % category.titles.size()];
                // Works on a copy, so the shared list keeps its placeholders. National items have
                // an empty place, and their titles simply begin with the year or the next words.
                title.replace(QStringLiteral("{P}"), region.place)
                    .replace(QStringLiteral("{Y}"), year);
                QString agency;
                QString host;
                // A national item takes both agency and host from the category. A local one puts
                // the place name before the local agency and uses the portal of the region, so its
                // host does not depend on the category.
                if (region.place.isEmpty()) {
                    agency = category.nationalAgency;
                    host = category.nationalHost;
                } else {
                    QString local = category.localAgency;
                    // Only the last character is exchanged: 浙江省 with "财政局" becomes "浙江省财政厅". Names
                    // with other endings, such as "发展和改革委员会", stay as they are for a province too.
                    if (region.province && local.endsWith(QStringLiteral("局")))
                        local = local.left(local.size() - 1) + QStringLiteral("厅");
                    agency = region.place + local;
                    host = region.hostPrefix;
                }
                // Every third item gets a number, unless it is a 招考录用 one. Index 3 is the national
                // 项目申报 item and gets 国发改, the year in brackets and 6号, from 3 % 40 + 3; the last
                // part stays between 3 and 42. The first arg() call fills three places and the
                // second the remaining one. Items without a number store empty text, not NULL.
                const QString number =
                    index % 3 == 0 && category.name != QLatin1String("招考录用")
                        ? QStringLiteral("%1%2〔%3〕%4号")
                              .arg(region.abbreviation, category.numberWord, year)
                              .arg(index % 40 + 3)
                        : QString();
                // Passing the three texts in one arg() call replaces them together, so a percent
                // sign followed by a digit inside a title would not be taken for a placeholder.
                const QString summary =
                    QStringLiteral("%1发布《%2》。%3具体条件、材料和时间以官方原文为准。"
                                   "（开发环境演示数据，非真实政策。）")
                        .arg(agency, title, category.summary);
                // Days back: spread over about eight months, newest first for low indexes.
                const int daysBack = (index * 37) % 240 + index % 3;
                // Whole days are subtracted, so every item stays at 09:30. Index 0 goes back 0
                // days, index 1 goes back 37 + 1 = 38, and index 7 goes back 259 % 240 + 1 = 20;
                // the result lies between 0 and 241 days.
                const qint64 published = morning.addDays(-daysBack).toSecsSinceEpoch();
                // The url names only the front page of a portal and is therefore the same for many
                // items; it does not identify one. The region is stored as written and also as its
                // key, as with the providers.
                db.run(
                    QStringLiteral("INSERT INTO policy_items(title, category, region, region_key,"
                                   " source_name, document_number, summary, url, published_at,"
                                   " created_at) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                    {title, category.name, region.region, regionKey(region.region), agency, number,
                     summary, QStringLiteral("https://%1%2/").arg(host, suffix), published, now});
            }
        }
    }

    // The demo customer has reminders switched on since seven weeks ago, so the reminder list
    // is not empty on a fresh database.
    db.run(QStringLiteral("INSERT INTO policy_subscriptions(user_id, keywords, region, region_key,"
                          " enabled, enabled_since, updated_at) VALUES(?, ?, ?, ?, 1, ?, ?)"),
           {userIds.value(DemoAccounts::kCustomer), QStringLiteral("专精特新,高新技术,税,数字化"),
            kWholeCountry, kWholeCountry, now - 49 * 24 * 3600, now});

    // Set inside the transaction, so the flag and the rows become visible together. After the
    // commit it would leave a gap in which a crash causes the next start to insert everything a
    // second time.
    db.setMeta(QStringLiteral("demo_seeded"), QStringLiteral("1"));
    transaction.commit();
    qCInfo(lcDemo) << "demo data created:" << accounts.size() << "accounts,"
                   << demoInstitutions.size() << "institutions," << index << "policy items";
    return true;
}

} // namespace yvn::dev
