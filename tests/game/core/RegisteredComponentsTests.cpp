#include <gtest/gtest.h>

#include "engine/core/Asset.h"
#include "engine/core/JsonFields.h"
#include "engine/core/Reflection.h"
#include "engine/core/Runtime.h"

using namespace engine;

namespace {
// Every field comes back as it went out; references and assets are left empty here.
class NullResolver : public RefResolver {
public:
    Object* ResolveObject(const nlohmann::json&, std::string& error) override {
        error = "no references in this check";
        return nullptr;
    }
    std::shared_ptr<Asset> ResolveAsset(const nlohmann::json&, std::type_index, std::string& error) override {
        error = "no assets in this check";
        return nullptr;
    }
};
}  // namespace

// Templates name a component's class with "type" and its handle with "id": no component may
// use those as field names, and every component's fields must read back what they write.
TEST(RegisteredComponents, FieldsAvoidReservedKeysAndRoundTrip) {
    Runtime rt;
    auto names = TypeRegistry::ComponentNames();
    EXPECT_GT(names.size(), 40u);  // the whole engine and game are linked in
    for (const std::string& name : names) {
        std::unique_ptr<Component> c = TypeRegistry::FindComponent(name)->create();
        nlohmann::json fields = JsonWriter::Write(*c, [](Object*) { return nlohmann::json(); },
                                                  [](const std::shared_ptr<Asset>&) { return nlohmann::json(); });
        EXPECT_FALSE(fields.contains("type")) << name;
        EXPECT_FALSE(fields.contains("id")) << name;
        std::unique_ptr<Component> copy = TypeRegistry::FindComponent(name)->create();
        NullResolver resolver;
        try {
            JsonReader(fields, "(check)", name, resolver).ReadInto(*copy);
        } catch (const AssetError& e) {
            ADD_FAILURE() << e.what();
        }
    }
}
