# The physics scene benchmark reads the shared fixture beside the repository at run time.
target_link_libraries(bench_physics_scene PRIVATE nlohmann_json::nlohmann_json)
target_compile_definitions(bench_physics_scene PRIVATE
  WM_PHYSICS_SCENE_JSON="${CMAKE_CURRENT_LIST_DIR}/../../shared/bench/physics-scene.json")
