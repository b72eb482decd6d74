/*
 * Fills the item store from a page image or from line primitives and then runs one shared chain of
 * fixers and builders that ends in the structure tables. Each build checks that both stores are
 * set, makes the items, resets the metrics and prepares the table fixer before CtBuilderImp takes
 * over. Stores, metrics and tables are reached through process-wide factories and static data, so
 * all builders in a process share them. Both stores must be set before a build; a build that
 * cannot run clears the tables.
 */
#include "batch/ctbuilders/BuilderFactories.h"

#include "batch/chemtext/SuperStrings.h"
#include "batch/ctbuilders/GroupBuilding.h"
#include "batch/ctbuilders/ItemStoreBuilder.h"
#include "batch/imageanalysis/CcxImage.h"
#include "batch/imageanalysis/CcxImageMetricsMeta.h"

namespace CtBuilders {

class CtBuilderImp {
public:
    ~CtBuilderImp()
    {
        // The group builder goes first, while the factories still hold their objects; as a member
        // it would otherwise be freed only after this body, when the holders are gone.
        mpGroupStoreBuilder.reset();
        ChemStrucTableStoreFactory::destroy();
        CtItemGroupStoreHolderFactory::destroy();
        CtItemStoreHolderFactory::destroy();
        getCtBuilderLinks().destroyAtomTypePerceiver();
    }

    // Both stores are named.
    bool isInitialized() const
    {
        return CtItemStoreHolderFactory::create()->mpCtItemStore &&
               CtItemGroupStoreHolderFactory::create()->mpCtItemGroupStore;
    }

    // The steps both routes share once the items are made.
    void build()
    {
        // The order matters: metrics get their start values before the fixers run, items are fixed
        // before they are grouped, and tables are made only from fixed groups.
        CtItemStoreHolder& holder = *CtItemStoreHolderFactory::create();
        holder.resetMetrics();
        MetricsMetaData<float>::setBuildStartValues(holder);
        getCtBuilderLinks().fixItems();
        mpGroupStoreBuilder->build();
        mGroupStoreFixer.fix();
        mTableStoreBuilder.build();
        for (ChemStrucTable& table : *ChemStrucTableStoreFactory::create())
            mTableFixer.fix(table);
    }

    std::unique_ptr<CtItemGroupStoreBuilder> mpGroupStoreBuilder{new CtItemGroupStoreBuilder()};
    CtItemGroupStoreFixer mGroupStoreFixer;
    ChemStrucTableStoreBuilder mTableStoreBuilder;
    ChemStrucTableFixer mTableFixer;
};

CtBuilder::CtBuilder() : mpImp(new CtBuilderImp()) { }

CtBuilder::~CtBuilder() = default;

void CtBuilder::setCtItemStore(CtItemStore* store)
{
    CtItemStoreHolder* holder = CtItemStoreHolderFactory::create();
    holder->setCtItemStore(store);
    // Read back from the holder after the store is set, so that the label check gets the line
    // store that goes with the new items.
    getCtBuilderLinks().setAtomTypeBondLineItemStore(holder->mpBondLineItemStore);
}

void CtBuilder::setCtItemGroupStore(CtItemGroupStore* store)
{
    CtItemGroupStoreHolderFactory::create()->mpCtItemGroupStore = store;
}

ChemStrucTableStore& CtBuilder::getChemStrucTableStore()
{
    return *ChemStrucTableStoreFactory::create();
}

void CtBuilder::build(const SuperStrings& strings, const SuperStrings& circleStrings, const Image::CcxImage& image,
                      const ComposedBondBuilders::ComposedBondStore& dashed,
                      const ComposedBondBuilders::ComposedBondStore& wavy)
{
    // Without stores nothing is built, and no table of an earlier page
    // may be taken for this one.
    if (!mpImp->isInitialized()) {
        ChemStrucTableStoreFactory::create()->clear();
        return;
    }
    CtItemStoreBuilder::build(*CtItemStoreHolderFactory::create()->mpCtItemStore, strings, image, dashed, wavy);
    MetricsMetaData<float>::reset(-1);
    // The image is only read; the metrics keep no hold on it.
    MetricsMetaData<float>::mDocumentPageAvgCharacterSize = static_cast<float>(
        Image::CcxImageMetricsMeta::getAvgCharacterSize(const_cast<Image::CcxImage*>(&image), false));
    // The lower corner keeps its default and the upper one takes the full size: a 200 by 100 image
    // gives xMax 200 and yMax 100, not 199 and 99.
    BasicBox<int> page;
    page.xMax = image.getWidth();
    page.yMax = image.getHeight();
    MetricsMetaData<float>::mDocumentPageBox = page;
    mpImp->mTableFixer.init(&circleStrings);
    mpImp->build();
}

void CtBuilder::build(const SuperStrings& strings, const std::vector<PrimitiveLine>& primitives,
                      float avgCharacterSize, const ComposedBondBuilders::ComposedBondStore& dashed,
                      const ComposedBondBuilders::ComposedBondStore& wavy)
{
    if (!mpImp->isInitialized()) {
        ChemStrucTableStoreFactory::create()->clear();
        return;
    }
    CtItemStoreBuilder::build(*CtItemStoreHolderFactory::create()->mpCtItemStore, strings, primitives, dashed,
                              wavy);
    MetricsMetaData<float>::reset(avgCharacterSize);
    // This route has no circle strings, which null tells the table fixer.
    mpImp->mTableFixer.init(nullptr);
    mpImp->build();
}

void CtBuilder::build(const SuperStrings& strings, VectorGraphics::Groups::VgGroup* group,
                      const ComposedBondBuilders::ComposedBondStore& dashed,
                      const ComposedBondBuilders::ComposedBondStore& wavy)
{
    std::vector<PrimitiveLine> primitives;
    float avgCharacterSize = -1;
    if (!getCtBuilderLinks().readVectorGroup(group, primitives, avgCharacterSize)) {
        ChemStrucTableStoreFactory::create()->clear();
        return;
    }
    // The check for missing stores is left to the overload called here.
    build(strings, primitives, avgCharacterSize, dashed, wavy);
}

} // namespace CtBuilders
