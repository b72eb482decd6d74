#pragma once

#include <boost/graph/adjacency_list.hpp>

#include "molgraph/ct/Properties.h"

namespace CT {

// Atoms in a linked list (creation order), bonds per atom in a vector,
// bonds of the molecule in a linked list; parallel bonds are allowed.
typedef boost::adjacency_list<boost::vecS, boost::listS, boost::undirectedS, AtomPropertyType<int>,
                              BondPropertyType<int>, MoleculePropertyType, boost::listS>
    MolCTGraphType;

typedef boost::graph_traits<MolCTGraphType>::vertex_descriptor AtomDescriptorType;
typedef boost::graph_traits<MolCTGraphType>::edge_descriptor BondDescriptorType;

} // namespace CT
