#pragma once
// Turns a class's ClassTable into its static meta objects and registers them with the host: meta-class,
// meta-properties with their attributes and defaults, enumerations, relation definitions, class attributes
// and the default-value store merged along the base chain.
//
// Use: in the class's header EDC_DECLARE_META_CLASS(); in its .cpp, after the table,
// EDC_DEFINE_META_CLASS(CClass, CMetaBase, kClassTable) (or EDC_DEFINE_ABSTRACT_META_CLASS). CMetaBase is
// the class whose meta-class is the base, which may differ from the C++ base.
#include <memory>
#include <string>
#include <vector>

#include "frame/Export.h"
#include "frame/MetaTables.h"
#include "frame/PropertyTags.h"
#include "kelhost/Attribute.h"
#include "kelhost/CowDataStore.h"
#include "kelhost/Exceptions.h"
#include "kelhost/MetaClass.h"
#include "kelhost/MetaClassInfo.h"
#include "kelhost/MetaProperty.h"

namespace kel {
namespace configurator {
namespace meta {

// The static meta objects of one class. Built once, by its class's GetMetaClassStatic (a function-local
// static, so the first call builds it and later calls return the same object); lives until process exit,
// when the members go in reverse order: the store, the attributes, the properties, the meta-class.
// A table that contradicts itself or the host throws CKelLogicError naming the class.
class EDC_API CStaticMetaClass {
 public:
  CStaticMetaClass(::kel::framework::ClassId id, const ClassTable& table,
                   const ::kel::framework::CMetaClass& base, bool abstract,
                   ::kel::framework::ScriptableCreatorFunc creator,
                   ::kel::framework::ScriptableDestroyerFunc destroyer);
  CStaticMetaClass(const CStaticMetaClass&) = delete;
  CStaticMetaClass& operator=(const CStaticMetaClass&) = delete;

  const ::kel::framework::CMetaClass& Get() const { return *m_metaClass; }

 private:
  void Build(::kel::framework::ClassId id, const ClassTable& table, const ::kel::framework::CMetaClass& base,
             bool abstract, ::kel::framework::ScriptableCreatorFunc creator,
             ::kel::framework::ScriptableDestroyerFunc destroyer);
  std::unique_ptr<::kel::framework::CMetaProperty> MakeProperty(const PropertyDef& def,
                                                                const ::kel::framework::MetaClassInfo& info);
  std::vector<const ::kel::framework::Attribute*> MakeClassAttributes(const ClassTable& table);
  const ::kel::framework::Attribute* MakeAttribute(const AttributeDef& def);

  std::string m_name;
  std::unique_ptr<::kel::framework::CMetaClass> m_metaClass;
  std::vector<std::unique_ptr<::kel::framework::CMetaProperty>> m_properties;
  std::vector<std::unique_ptr<::kel::framework::Attribute>> m_attributes;
  std::unique_ptr<::kel::framework::CowDataStore> m_defaults;
};

// The text an abstract class's creator throws: "Trying to create an abstract class : " + class name.
[[noreturn]] void ThrowAbstractCreation(const char* className);

}  // namespace meta
}  // namespace configurator
}  // namespace kel

// In the class body (public section follows).
#define EDC_DECLARE_META_CLASS()                                     \
 public:                                                             \
  static const ::kel::framework::CMetaClass& GetMetaClassStatic();   \
  const ::kel::framework::CMetaClass& GetMetaClass() const override; \
  bool IsSingleton() const override;

// The members EDC_DECLARE_META_CLASS declares; `prefix` is empty, or "template <...>" for a class template.
#define EDC_DEFINE_META_CLASS_MEMBERS(prefix, Cls, MetaBase, table, abstract, creatorBody)                   \
  prefix const ::kel::framework::CMetaClass& Cls::GetMetaClassStatic() {                                     \
    static const ::kel::configurator::meta::CStaticMetaClass s_meta(                                         \
        Cls::CLASS_ID, table, MetaBase::GetMetaClassStatic(), abstract,                                      \
        []() -> ::kel::framework::CScriptable* { creatorBody },                                              \
        [](::kel::framework::CScriptable* obj) {                                                             \
          if (obj != nullptr) delete obj;                                                                    \
        });                                                                                                  \
    return s_meta.Get();                                                                                     \
  }                                                                                                          \
  prefix const ::kel::framework::CMetaClass& Cls::GetMetaClass() const { return Cls::GetMetaClassStatic(); } \
  prefix bool Cls::IsSingleton() const { return false; }

// Registers the meta-class while the library loads, in the order of the file. `Cls` is one identifier (an
// alias names an instance of a class template).
#define EDC_REGISTER_META_CLASS(Cls)                                                                  \
  namespace {                                                                                         \
  [[maybe_unused]] const ::kel::framework::CMetaClass& s_registered##Cls = Cls::GetMetaClassStatic(); \
  }

#define EDC_DEFINE_META_CLASS_IMPL(Cls, MetaBase, table, abstract, creatorBody) \
  EDC_DEFINE_META_CLASS_MEMBERS(, Cls, MetaBase, table, abstract, creatorBody)  \
  EDC_REGISTER_META_CLASS(Cls)

// Defines GetMetaClassStatic, GetMetaClass, IsSingleton and the load-time registration.
#define EDC_DEFINE_META_CLASS(Cls, MetaBase, table) \
  EDC_DEFINE_META_CLASS_IMPL(Cls, MetaBase, table, false, return new Cls();)

// The same for an abstract class: its creator throws CKelLogicError.
#define EDC_DEFINE_ABSTRACT_META_CLASS(Cls, MetaBase, table) \
  EDC_DEFINE_META_CLASS_IMPL(Cls, MetaBase, table, true,     \
                             ::kel::configurator::meta::ThrowAbstractCreation(#Cls);)

// The same members for every instance of a creatable class template, `params` its parameter list and
// `Cls` the template with its parameters; `table` may depend on them. Each instance is then explicitly
// instantiated and registered with EDC_REGISTER_META_CLASS.
#define EDC_DEFINE_META_CLASS_TEMPLATE(params, Cls, MetaBase, table) \
  EDC_DEFINE_META_CLASS_MEMBERS(template <params>, Cls, MetaBase, table, false, return new Cls();)
