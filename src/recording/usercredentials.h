#pragma once

#include "platform/foundation/result.h"

#include <QString>

// The video service's user name and password as the form stored them last: a keyed archive
// "kCredentialsFilename" in Documents whose root key "kCredentialsKey" holds them. The file is
// readable by its owner only.
class UserCredentials
{
  public:
    [[nodiscard]] QString username() const { return m_username; }
    void setUsername(const QString& name) { m_username = name; }
    [[nodiscard]] QString password() const { return m_password; }
    void setPassword(const QString& password) { m_password = password; }

    [[nodiscard]] static QString credentialsPath();
    // What the file holds; empty credentials when it is missing, unreadable or holds something
    // else.
    [[nodiscard]] static UserCredentials load();
    // Replaces the file whole, owner-only.
    [[nodiscard]] platform::Result<> save() const;

  private:
    QString m_username;
    QString m_password;
};
