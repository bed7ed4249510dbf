/*
 * Stores, reads and deletes one password per profile id through QtKeychain jobs. Each call makes a
 * job, connects the caller's done to its finished signal and starts it, returning before the
 * answer is known. outcomeOf() reduces the library's errors to the three outcomes callers tell
 * apart.
 */
#include "connect/password_keyring.h"

#include <QCoreApplication>
#include <QPointer>
#include <qt6keychain/keychain.h>

namespace keyring {
namespace {

const QString kService = QStringLiteral("Vantorin");

template <typename JobType> JobType* makeJob(const QString& profileId)
{
    auto* job = new JobType(kService);
    // The job deletes itself after finishing, so nobody owns it and no pointer to it may be kept.
    job->setAutoDelete(true);
    // Never a file of its own instead of the keyring: a password the keyring cannot take is not kept.
    job->setInsecureFallback(false);
    job->setKey(profileId);
    return job;
}

Outcome outcomeOf(const QKeychain::Job* job)
{
    switch (job->error()) {
    case QKeychain::NoError:
        return Outcome::Done;
    case QKeychain::EntryNotFound:
        return Outcome::NotFound;
    default:
        return Outcome::NoKeyring;
    }
}

}  // namespace

QString noKeyringText()
{
    return QCoreApplication::translate("keyring",
        "No keyring running: the password cannot be remembered, and nothing was saved. Start your desktop's "
        "keyring (GNOME Keyring, KWallet) and save again, or untick Remember password.");
}

void store(QObject* context, const QString& profileId, const QString& password,
    std::function<void(Outcome, const QString& why)> done)
{
    auto* job = makeJob<QKeychain::WritePasswordJob>(profileId);
    job->setTextData(password);
    // With context as the receiver, its destruction cuts the connection and done is not called;
    // the job itself still runs, so the password may be stored all the same.
    QObject::connect(job, &QKeychain::Job::finished, context,
        [done = std::move(done)](QKeychain::Job* finished) { done(outcomeOf(finished), finished->errorString()); });
    // Started only after connecting, so that the answer cannot be missed.
    job->start();
}

void read(QObject* context, const QString& profileId, std::function<void(Outcome, const QString& password)> done)
{
    auto* job = makeJob<QKeychain::ReadPasswordJob>(profileId);
    // Captures the typed job, because the signal hands over the base Job, which has no textData().
    QObject::connect(job, &QKeychain::Job::finished, context, [job, done = std::move(done)](QKeychain::Job*) {
        const Outcome outcome = outcomeOf(job);
        // A stored password may itself be empty, so callers must go by the outcome and not by the
        // text.
        done(outcome, outcome == Outcome::Done ? job->textData() : QString());
    });
    job->start();
}

void remove(QObject* context, const QString& profileId, std::function<void(Outcome)> done)
{
    auto* job = makeJob<QKeychain::DeletePasswordJob>(profileId);
    QObject::connect(job, &QKeychain::Job::finished, context, [done = std::move(done)](QKeychain::Job* finished) {
        const Outcome outcome = outcomeOf(finished);
        done(outcome == Outcome::NotFound ? Outcome::Done : outcome);
    });
    job->start();
}

}  // namespace keyring
