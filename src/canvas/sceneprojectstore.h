#pragma once

#include "model/sqlprojectstore.h"

class GraphScene;

// The whole-project operations of the main window: the graph plus what only lives on the tab's
// scene, its background images (table "maps", files in "maps/<id>/") and drawn shapes (table
// "shapes"). Kept next to the canvas so that the model library stays free of widgets.
class SceneProjectStore : public SqlProjectStore
{
public:
    using SqlProjectStore::SqlProjectStore;

    // Saves the graph, the images and the shapes in one transaction: a failure or a crash
    // leaves the whole previous project, files included (see saveGraph).
    bool saveAll(const Graph &graph, GraphScene *scene, const QString &projectDir,
                 QString *error = nullptr);
    // Reads the graph, the shapes and the images first; only when all of it was read are the
    // scene's items replaced (node and relation items deleted, shapes and images created) and
    // `graph` replaced. On failure neither `graph` nor the scene changes. No node or relation
    // item is created and no item signal is connected: that is the caller's rebuild.
    bool loadAll(Graph &graph, GraphScene *scene, const QString &projectDir,
                 QString *error = nullptr);

    bool clearSceneTables(QString *error = nullptr);
    // Blank shape ids get a new id, kept by the item.
    bool saveShapes(GraphScene *scene, QString *error = nullptr);
    // Gives each image its folder "maps/<id>/" in the project folder and copies its file there.
    bool saveMaps(GraphScene *scene, const QString &projectDir, QString *error = nullptr);
    // Add the stored shapes or images to the scene, after reading every row (loadAll reads
    // both before it touches the scene). An image naming a file outside the project folder,
    // or anything but a regular file, comes without it (refusedPaths()).
    bool loadShapes(GraphScene *scene, QString *error = nullptr);
    bool loadMaps(GraphScene *scene, const QString &projectDir, QString *error = nullptr);

    // A digest of what saveShapes and saveMaps write from the scene (stacking order included):
    // equal digests, nothing new to save. Empty for a scene without images and shapes.
    static QByteArray sceneDigest(GraphScene *scene);
};
