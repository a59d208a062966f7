/*
 * Stores a make-function per type and runs it when the type is first looked up. A singleton's
 * instance is kept in its entry and its type is appended to the build order; a factory's result is
 * only handed out. Make-functions may look up further types, so resolve can run nested, and a flag
 * on each entry catches a type that needs itself. Release walks the build order backwards.
 */
#include "app/service_registry.h"

#include <algorithm>

#if __has_include(<cxxabi.h>)
#include <cxxabi.h>

#include <cstdlib>
#endif

ServiceNotRegistered::ServiceNotRegistered(const std::string& typeName)
    : std::logic_error("No service registered for type " + typeName) {}

ServiceCycle::ServiceCycle(const std::string& typeName)
    : std::logic_error("Service " + typeName + " is needed while it is being built") {}

std::string serviceTypeName(const std::type_info& type) {
#if __has_include(<cxxabi.h>)
    int status = 0;
    // The demangler allocates the name with malloc, hence the free below. If it fails, the raw
    // name is returned.
    char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    if (status == 0 && name) {
        std::string out(name);
        std::free(name);
        return out;
    }
#endif
    return type.name();
}

ServiceRegistry::~ServiceRegistry() {
    releaseSingletons();
}

void ServiceRegistry::add(const std::type_info& type, Lifetime lifetime, Make make, bool replace) {
    const std::type_index key(type);
    auto it = entries_.find(key);
    if (it != entries_.end()) {
        if (!replace) {
            throw std::logic_error("Service " + serviceTypeName(type) + " is registered twice");
        }
        // Replacing the entry now would destroy the make-function while it is still running.
        if (it->second.building) {
            throw std::logic_error("Service " + serviceTypeName(type) +
                                   " cannot be replaced while it is being built");
        }
        // A replaced singleton loses its place and is listed again when rebuilt: [A, B] becomes
        // [B], then [B, A].
        builtOrder_.erase(std::remove(builtOrder_.begin(), builtOrder_.end(), key),
                          builtOrder_.end());
        it->second = Entry{lifetime, std::move(make), nullptr, false};
        return;
    }
    entries_.emplace(key, Entry{lifetime, std::move(make), nullptr, false});
}

std::shared_ptr<void> ServiceRegistry::resolve(const std::type_info& type) {
    const std::type_index key(type);
    auto it = entries_.find(key);
    if (it == entries_.end()) throw ServiceNotRegistered(serviceTypeName(type));
    if (it->second.instance) return it->second.instance;
    if (it->second.building) throw ServiceCycle(serviceTypeName(type));

    // Set for factories too, so a factory that asks for its own type throws ServiceCycle instead
    // of recursing without end.
    it->second.building = true;
    std::shared_ptr<void> made;
    try {
        made = it->second.make();
    } catch (...) {
        // Nothing is kept, so the next lookup tries again.
        entries_.at(key).building = false;
        throw;
    }
    // The make-function may have registered or replaced entries: look again.
    Entry& entry = entries_.at(key);
    entry.building = false;
    if (!made) throw std::logic_error("Service " + serviceTypeName(type) + " was built as null");
    if (entry.lifetime == Lifetime::lazySingleton) {
        entry.instance = made;
        builtOrder_.push_back(key);
    }
    // Dependencies built inside make() are reported before the type that needed them. A lookup
    // answered by a kept instance returned earlier and is not reported.
    if (observer_) observer_(type);
    return made;
}

void ServiceRegistry::setConstructionObserver(ConstructionObserver observer) {
    observer_ = std::move(observer);
}

void ServiceRegistry::releaseSingletons() {
    // Dependents finish construction after what they hold references to, so
    // releasing newest first never leaves a dangling reference.
    while (!builtOrder_.empty()) {
        const std::type_index key = builtOrder_.back();
        builtOrder_.pop_back();
        auto it = entries_.find(key);
        if (it == entries_.end()) continue;
        // Moved out first, so the entry already counts as not built while the destructor runs. An
        // instance still shared elsewhere lives on until its last holder lets go.
        std::shared_ptr<void> instance = std::move(it->second.instance);
        instance.reset();
    }
}

void ServiceRegistry::reset() {
    releaseSingletons();
    entries_.clear();
    observer_ = nullptr;
}

ServiceRegistry& getIt() {
    static ServiceRegistry registry;
    return registry;
}
