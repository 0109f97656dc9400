#pragma once

#include "platform/foundation/result.h"

#include <QString>

#include <functional>

// The video service's user name and password as the form stored them last: a keyed archive
// "kCredentialsFilename" in Documents whose root key "kCredentialsKey" holds them, readable by its
// owner only. Where the desktop's keyring runs, the password is kept there and the file holds
// the name alone.
class UserCredentials
{
  public:
    [[nodiscard]] QString username() const { return m_username; }
    void setUsername(const QString& name) { m_username = name; }
    [[nodiscard]] QString password() const { return m_password; }
    void setPassword(const QString& password) { m_password = password; }

    [[nodiscard]] static QString credentialsPath();
    // What the file holds, the password from the keyring when the file has none (a bounded
    // wait); empty credentials when the file is missing, unreadable or holds something else.
    [[nodiscard]] static UserCredentials load();
    // Replaces the file whole, owner-only, and hands the password to the keyring without
    // waiting; the file takes the password too when no keyring takes it.
    [[nodiscard]] platform::Result<> save() const;
    // Forgets them in the file and in the keyring.
    static void forget();
    // Answers, on the main thread, whether save() would leave the password in the file because
    // no keyring takes it: at once where the program has no keyring, else once it answered.
    static void checkPasswordKeptInFile(std::function<void(bool inFile)> answer);

  private:
    QString m_username;
    QString m_password;
};
