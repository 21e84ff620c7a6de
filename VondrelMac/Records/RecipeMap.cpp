/*
 * Carries recipes to and from QML maps by way of JSON text, the form that both the platform's JSON
 * type and Qt's can read and write.
 */
#include "VondrelMac/Records/RecipeMap.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace vondrel {

QVariantMap recipeMap(const Recipe& recipe)
{
    const std::string text = platform::writeJson(platform::Json(recipe));
    return QJsonDocument::fromJson(QByteArray::fromStdString(text)).object().toVariantMap();
}

std::optional<Recipe> recipeFromMap(const QVariantMap& map)
{
    const QByteArray text = QJsonDocument(QJsonObject::fromVariantMap(map)).toJson(QJsonDocument::Compact);
    try {
        // Parsing and field decoding both sit inside the try, so either failure becomes nullopt.
        return platform::parseJson(text.toStdString()).get<Recipe>();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace vondrel
