#pragma once

#include <QObject>
#include <QString>

namespace TestSupport {

// The descendant of `parent` of type T with the object name `name`. A test cannot go on
// without it, so a missing one fails the test there, with what was looked for.
template <typename T> T* namedChild(const QObject* parent, const QString& name) {
    T* child = parent->findChild<T*>(name);
    if (!child)
        qFatal("no %s named \"%s\" under %s", T::staticMetaObject.className(), qPrintable(name),
               parent->metaObject()->className());
    return child;
}

} // namespace TestSupport
