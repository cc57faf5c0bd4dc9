/*
 * A pass-through base that keeps no state of its own: the signed-in user and the stream of changes
 * are those of the wrapped service. An override that doesn't forward its call therefore leaves
 * both untouched.
 */
#pragma once

#include <app/services/auth_service.h>

// Passes every call on to a real accounts service; tests derive from it and override only
// the calls they watch or steer.
class ForwardingAuthService : public AuthService {
public:
    // Only a reference is kept, so the wrapped service must outlive this object.
    explicit ForwardingAuthService(AuthService& inner)
        : m_inner(inner) {}

    Stream<std::optional<AuthUser>> authStateChanges() override {
        return m_inner.authStateChanges();
    }
    std::optional<AuthUser> currentUser() const override { return m_inner.currentUser(); }
    QCoro::Task<> signInWithEmailAndPassword(QString email, QString password) override {
        // The inner task is returned without being awaited here, so its errors reach the caller
        // unchanged.
        return m_inner.signInWithEmailAndPassword(email, password);
    }
    QCoro::Task<> createUserWithEmailAndPassword(QString email, QString password) override {
        return m_inner.createUserWithEmailAndPassword(email, password);
    }
    QCoro::Task<> signInWithCredential(AuthCredential credential) override {
        return m_inner.signInWithCredential(credential);
    }
    QCoro::Task<> signOut() override { return m_inner.signOut(); }
    QCoro::Task<> reauthenticate(AuthCredential credential) override {
        return m_inner.reauthenticate(credential);
    }
    QCoro::Task<> deleteCurrentUser() override { return m_inner.deleteCurrentUser(); }

protected:
    // Lets an override do its own work and then still make the real call.
    AuthService& inner() { return m_inner; }

private:
    AuthService& m_inner;
};
