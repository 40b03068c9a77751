#pragma once
#include <QString>
#include <QVariant>

namespace report {

// The records a template sees as the dataset of this user name (e.g. "dsBarkod").
class RecordSource {
  public:
    explicit RecordSource(QString userName = {}) : userName_(std::move(userName)) {}
    virtual ~RecordSource() = default;

    const QString& userName() const { return userName_; }
    void setUserName(const QString& name) { userName_ = name; }

    virtual int recordCount() const = 0;
    virtual void first() = 0;
    virtual void next() = 0;
    virtual bool eof() const = 0;

    // Field names ignore letter case.
    virtual bool hasField(const QString& field) const = 0;
    // The field's text as the platform shows it (null: empty text).
    virtual QString displayText(const QString& field) const = 0;
    // The raw value; an invalid QVariant is null.
    virtual QVariant value(const QString& field) const = 0;

  private:
    QString userName_;
};

} // namespace report
