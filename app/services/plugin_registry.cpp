/*
 * Each name holds one object: registering it again swaps the object but keeps its place in the
 * order.
 */
#include "plugin_registry.h"

void PluginRegistry::registerPlugin(const QString& name, QObject* plugin) {
    if (!m_plugins.contains(name))
        m_order.append(name);
    m_plugins.insert(name, plugin);
}

QObject* PluginRegistry::plugin(const QString& name) const {
    return m_plugins.value(name);
}
