// SPDX-License-Identifier: MIT
#pragma once

// What Lanvik logs while one of these lives, with its categories turned on as
// QT_LOGGING_RULES='lanvik.*=true' turns them on: "category: message", a line each.
#include <QLoggingCategory>
#include <QString>
#include <QStringList>

#include <utility>

namespace lanvik::test {

class LogCapture {
 public:
  LogCapture() {
    QLoggingCategory::setFilterRules(QStringLiteral("lanvik.*=true"));
    Lines().clear();
    previous_ = qInstallMessageHandler(&Take);
  }
  ~LogCapture() {
    qInstallMessageHandler(previous_);
    QLoggingCategory::setFilterRules(QString());
  }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  [[nodiscard]] QString text() const { return Lines().join(u'\n'); }

 private:
  static QStringList& Lines() {
    static QStringList lines;
    return lines;
  }
  static void Take(QtMsgType, const QMessageLogContext& context, const QString& message) {
    Lines().append(QString::fromUtf8(context.category) + QStringLiteral(": ") + message);
  }

  QtMessageHandler previous_ = nullptr;
};

}  // namespace lanvik::test
