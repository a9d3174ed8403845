#pragma once
// Registration of Qt Test classes in a per-area test executable.
// A file tst_Foo.cpp defines class tst_Foo and ends with
//   VELMORA_TEST(tst_Foo)
//   #include "tst_Foo.moc"
// The executable runs the class named by its first argument (all classes without one).

#include <QObject>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace velmora_test {

using Factory = std::function<std::unique_ptr<QObject>()>;

inline std::map<std::string, Factory> &registry()
{
    static std::map<std::string, Factory> r;
    return r;
}

template <typename T>
struct Registrar {
    explicit Registrar(const char *name)
    {
        registry()[name] = [] { return std::unique_ptr<QObject>(new T); };
    }
};

} // namespace velmora_test

#define VELMORA_TEST(Class) static velmora_test::Registrar<Class> velmoraTestRegistrar_##Class(#Class);
