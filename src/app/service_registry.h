#pragma once

#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <vector>

// A lookup of a type nobody registered.
class ServiceNotRegistered : public std::logic_error {
public:
    explicit ServiceNotRegistered(const std::string& typeName);
};

// A make-function that, directly or through what it builds, asks for the type
// it is building.
class ServiceCycle : public std::logic_error {
public:
    explicit ServiceCycle(const std::string& typeName);
};

// Readable name of a C++ type, for errors and test output.
std::string serviceTypeName(const std::type_info& type);

// The process-wide service registry: each type maps to a lazy singleton or a
// factory. Lookups build on demand, synchronously, on the UI thread only.
class ServiceRegistry {
public:
    enum class Lifetime { lazySingleton, factory };
    using ConstructionObserver = std::function<void(const std::type_info&)>;

    ServiceRegistry() = default;
    ~ServiceRegistry();
    ServiceRegistry(const ServiceRegistry&) = delete;
    ServiceRegistry& operator=(const ServiceRegistry&) = delete;

    template <typename T>
    void registerSingleton(std::function<std::shared_ptr<T>()> make) {
        add(typeid(T), Lifetime::lazySingleton, erase<T>(std::move(make)), false);
    }
    template <typename T>
    void registerFactory(std::function<std::shared_ptr<T>()> make) {
        add(typeid(T), Lifetime::factory, erase<T>(std::move(make)), false);
    }
    // Tests swap an entry for a fake; a singleton already built is dropped.
    template <typename T>
    void replaceSingleton(std::function<std::shared_ptr<T>()> make) {
        add(typeid(T), Lifetime::lazySingleton, erase<T>(std::move(make)), true);
    }
    template <typename T>
    void replaceFactory(std::function<std::shared_ptr<T>()> make) {
        add(typeid(T), Lifetime::factory, erase<T>(std::move(make)), true);
    }
    // Shorthand for a singleton whose instance already exists.
    template <typename T>
    void replaceInstance(std::shared_ptr<T> instance) {
        replaceSingleton<T>([instance] { return instance; });
    }

    // The singleton (built on first lookup) or a new instance of a factory.
    template <typename T>
    std::shared_ptr<T> get() {
        return std::static_pointer_cast<T>(resolve(typeid(T)));
    }

    template <typename T>
    bool isRegistered() const {
        return entries_.count(std::type_index(typeid(T))) > 0;
    }
    template <typename T>
    bool isBuilt() const {
        auto it = entries_.find(std::type_index(typeid(T)));
        return it != entries_.end() && it->second.instance != nullptr;
    }

    // Called after each construction completes, in completion order.
    void setConstructionObserver(ConstructionObserver observer);

    // Drops every singleton, newest first, then every registration.
    void reset();

private:
    using Make = std::function<std::shared_ptr<void>()>;
    struct Entry {
        Lifetime lifetime;
        Make make;
        std::shared_ptr<void> instance;
        bool building = false;
    };

    template <typename T>
    static Make erase(std::function<std::shared_ptr<T>()> make) {
        return [make = std::move(make)]() -> std::shared_ptr<void> { return make(); };
    }

    void add(const std::type_info& type, Lifetime lifetime, Make make, bool replace);
    std::shared_ptr<void> resolve(const std::type_info& type);
    void releaseSingletons();

    std::map<std::type_index, Entry> entries_;
    // Types of the built singletons in the order their construction finished.
    std::vector<std::type_index> builtOrder_;
    ConstructionObserver observer_;
};

// The one registry of the program.
ServiceRegistry& getIt();

// Short form of a lookup in getIt().
template <typename T>
std::shared_ptr<T> find() {
    return getIt().get<T>();
}
