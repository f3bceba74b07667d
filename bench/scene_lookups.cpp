// What the engine's look-ups cost inside a frame: systems by type, components by type, world
// matrices and the dispatch of a frame over many components that mostly override nothing. Each
// remembered look-up runs next to the work it saves (a dynamic_cast search, the matrix product
// through the parents), so one run gives the ratio.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/support/AllocCounter.h"
#include "engine/scene/Engine.h"

namespace {

using namespace tovrel;

template <int N>
struct SomeSystem : EngineSystem {};

class Base : public Component {
    TOVREL_COMPONENT(Base)
};
class Derived : public Base {
    TOVREL_COMPONENT(Derived)
};
template <int N>
class Other : public Component {
    TOVREL_COMPONENT(Other)
};
class Ticking : public Component {
    TOVREL_COMPONENT(Ticking)
public:
    int ticks = 0;
    void onFrame() override { ++ticks; }
};

void reportAllocations(benchmark::State& state, const benchalloc::Span& span) {
    state.counters["allocs_per_iter"] =
        benchmark::Counter(static_cast<double>(span.allocations()), benchmark::Counter::kAvgIterations);
}

void systemLookup(benchmark::State& state) {
    Engine e;
    e.addSystem(std::make_unique<SomeSystem<0>>());
    e.addSystem(std::make_unique<SomeSystem<1>>());
    e.addSystem(std::make_unique<SomeSystem<2>>());
    e.addSystem(std::make_unique<SomeSystem<3>>());
    benchalloc::Span span;
    for (auto _ : state) benchmark::DoNotOptimize(e.system<SomeSystem<3>>());
    reportAllocations(state, span);
}
BENCHMARK(systemLookup);

// An object whose wanted component, found through its base type, comes last of six.
struct SixComponents {
    Engine e;
    Object* o = nullptr;
    SixComponents() {
        e.resetScene("bench");
        o = &e.createObject("o");
        o->addComponent<Other<0>>();
        o->addComponent<Other<1>>();
        o->addComponent<Other<2>>();
        o->addComponent<Other<3>>();
        o->addComponent<Other<4>>();
        o->addComponent<Derived>();
    }
};

void getComponentByBase(benchmark::State& state) {
    SixComponents s;
    benchalloc::Span span;
    for (auto _ : state) benchmark::DoNotOptimize(s.o->getComponent<Base>());
    reportAllocations(state, span);
}
BENCHMARK(getComponentByBase);

void dynamicCastSearch(benchmark::State& state) {
    SixComponents s;
    for (auto _ : state) {
        Base* found = nullptr;
        for (auto& c : s.o->components())
            if ((found = dynamic_cast<Base*>(c.get()))) break;
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(dynamicCastSearch);

// Four levels deep; range(0) 1 moves the top every iteration, so every matrix is made anew.
struct Chain {
    Engine e;
    std::vector<Object*> objects;
    Chain() {
        e.resetScene("bench");
        Object* parent = nullptr;
        for (int i = 0; i < 4; ++i) {
            Object& o = e.createObject("o", parent);
            o.transform().localPosition = {1, 2, 3};
            o.transform().setLocalEulerAngles({10, 20, 30});
            o.transform().localScale = {1.5f, 1, 1};
            objects.push_back(&o);
            parent = &o;
        }
    }
};

void worldMatrix(benchmark::State& state) {
    Chain c;
    const bool moving = state.range(0) != 0;
    float x = 0;
    benchalloc::Span span;
    for (auto _ : state) {
        if (moving) c.objects.front()->transform().localPosition.x = (x += 1e-3f);
        benchmark::DoNotOptimize(c.objects.back()->transform().localToWorld());
    }
    reportAllocations(state, span);
}
BENCHMARK(worldMatrix)->ArgName("moving")->Arg(0)->Arg(1);

Mat4 productThroughParents(const Object& o) {
    const Transform& t = o.transform();
    Mat4 local = glm::mat4_cast(t.localRotation);
    local[0] *= t.localScale.x;
    local[1] *= t.localScale.y;
    local[2] *= t.localScale.z;
    local[3] = Vec4(t.localPosition, 1);
    return o.parent() ? productThroughParents(*o.parent()) * local : local;
}

void worldMatrixByHand(benchmark::State& state) {
    Chain c;
    for (auto _ : state) benchmark::DoNotOptimize(productThroughParents(*c.objects.back()));
}
BENCHMARK(worldMatrixByHand);

// range(0) components that override no hook, under three levels of parents, and ten that tick.
void frameDispatch(benchmark::State& state) {
    Engine e;
    e.resetScene("bench");
    Object& a = e.createObject("a");
    Object& b = e.createObject("b", &a);
    Object& c = e.createObject("c", &b);
    for (int64_t i = 0; i < state.range(0); ++i) e.createObject("silent", &c).addComponent<Other<0>>();
    for (int i = 0; i < 10; ++i) e.createObject("ticking", &c).addComponent<Ticking>();
    e.frame(1.0f / 60);
    benchalloc::Span span;
    for (auto _ : state) e.frame(1.0f / 60);
    reportAllocations(state, span);
}
BENCHMARK(frameDispatch)->ArgName("silent")->Arg(0)->Arg(1000);

}  // namespace
