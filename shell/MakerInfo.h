#pragma once
#include <QString>

// The product's own name and version and the supplier's contact data, shown by
// the splash, the about box and the main window.
namespace MakerInfo {

inline QString productName() { return QStringLiteral("Tollan网店管理系统"); }
inline QString version() { return QStringLiteral("V3.22"); }
inline QString copyrightLine() { return QStringLiteral("版权所有 © 软件供应商  保留所有权利"); }
inline QString noticeLine() { return QStringLiteral("本软件受著作权法保护，未经授权不得复制或传播。"); }

// Defaults of SYS.INI [配置] when the file lacks them.
inline QString contactText() { return QStringLiteral("技术支持：请联系您的软件供应商"); }
inline QString webAddress() { return QStringLiteral("https://www.example.com/"); }

inline QString supportMail() { return QStringLiteral("support@example.com"); }
inline QString contactPanelText() { return QStringLiteral("联系我们"); }
inline QString contactHint() { return QStringLiteral("访问开发商网站"); }
// The two contact buttons of the status bar: caption and what they open.
inline QString salesButtonText() { return QStringLiteral("在线客服"); }
inline QString salesLink() { return QStringLiteral("mailto:sales@example.com"); }
inline QString supportButtonText() { return QStringLiteral("技术支持"); }
inline QString supportLink() { return QStringLiteral("mailto:support@example.com"); }

} // namespace MakerInfo
