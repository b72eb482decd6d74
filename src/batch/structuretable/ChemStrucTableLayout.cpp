// Coordinates for a table built from text: a zig-zag walk from a start atom,
// 80 units a bond, then shifted to 100 and shrunk to fit 600 units.

#include "batch/structuretable/ChemStrucTable.h"

#include <algorithm>
#include <cmath>

// Side of the last double-bond substituent, between the placements of one
// layout.
int chirality_marked = 0;

namespace {

// Marks a coordinate that has no position yet. Placement is tested by comparing with this exact
// value, so no computed position may equal it.
const int Unplaced = -10000;
const int BondStep = 80;

// Lengths are cut to whole units, so a very short vector can give 0. A caller that divides by the
// result has to rule that out first.
int truncatedDistance(long long dx, long long dy)
{
    return static_cast<int>(std::sqrt(static_cast<double>(dx * dx + dy * dy)));
}

} // namespace

// Positions are worked out in xs and ys, and the atoms are written only in the last step. Rows are
// visited upwards from the start row. Each visit places the row's unplaced neighbours, so a later
// row usually finds its own position ready and bonds on from there. If the start was chosen by a
// coordinate or a chirality, rows may lie before it, and a second walk goes back down to row 0.
void ChemStrucTable::CalculateAtomPositions()
{
    if (nr_atoms < 1)
        return;
    const size_t count = static_cast<size_t>(nr_atoms);
    std::vector<int> xs(count);
    std::vector<int> ys(count);
    for (size_t i = 0; i < count; ++i) {
        // Zero means "not set" here and is judged for each axis on its own. A genuine 0 can't be
        // told from a missing value.
        xs[i] = atoms[i].atom_coord.x == 0 ? Unplaced : atoms[i].atom_coord.x;
        ys[i] = atoms[i].atom_coord.y == 0 ? Unplaced : atoms[i].atom_coord.y;
    }
    chirality_marked = 0;
    int start = -1;
    // The first row with a given coordinate wins. Failing that, the first row with a chirality is
    // taken, and failing both, row 0.
    for (size_t i = 0; i < count && start < 0; ++i)
        if (xs[i] != Unplaced || ys[i] != Unplaced)
            start = static_cast<int>(i);
    for (size_t i = 0; i < count && start < 0; ++i)
        if (atoms[i].atom_code.chirality != 0)
            start = static_cast<int>(i);
    // This has to be read before start falls back to 0. In the fallback case the upward walk
    // covers every row, so no walk back is needed.
    const bool turnsRound = start >= 0;
    if (start < 0)
        start = 0;
    const size_t first = static_cast<size_t>(start);
    // The start atom must count as placed or nothing could be hung on it. Unplaced becomes 0, and
    // so does any negative coordinate.
    xs[first] = std::max(xs[first], 0);
    ys[first] = std::max(ys[first], 0);

    int side = 1;
    int maxX = 0;
    const auto visit = [&](int row) {
        const size_t r = static_cast<size_t>(row);
        for (const BondedTo& connection : atoms[r].connections) {
            const int k = connection.atom_row;
            if (!isRow(k))
                continue;
            const size_t kk = static_cast<size_t>(k);
            // Neither end has a position, so a new fragment begins here. It starts 80 to the right
            // of the largest x handed out so far, and its neighbour is then placed by the next
            // test.
            if (xs[r] == Unplaced && xs[kk] == Unplaced) {
                maxX += BondStep;
                xs[r] = maxX;
                ys[r] = ys[0];
            }
            // A neighbour that already has a position keeps it, so a bond closing a ring is simply
            // drawn at whatever length results. The valency passed is the neighbour's, the
            // chirality is this row's, and side is carried from call to call so that the bends
            // alternate.
            if (xs[r] != Unplaced && xs[kk] == Unplaced) {
                const BasicPoint<int> at = DirectionBonds(row, xs.data(), ys.data(), atoms[kk].atom_code.valency,
                                                          connection.order, atoms[r].atom_code.chirality, &side);
                xs[kk] = at.x;
                ys[kk] = at.y;
                maxX = std::max(maxX, at.x);
            }
        }
    };
    for (int row = start; row < nr_atoms; ++row)
        visit(row);
    if (turnsRound)
        for (int row = start; row >= 0; --row)
            visit(row);
    TranslateCT_StartAt(BasicPoint<int>(100, 100), xs.data(), ys.data());
}

// The number m of neighbours already placed selects the rule: none, one, two, or three and more.
// Apart from the case of none, the rules yield only a target that sets the direction, and the end
// of the method brings it to 80 units from the atom.
BasicPoint<int> ChemStrucTable::DirectionBonds(int row, int* xs, int* ys, int valency, int order, int chirality,
                                               int* side)
{
    if (!isRow(row) || !xs || !ys || !side)
        return BasicPoint<int>(0, 0);
    const long long X = xs[row];
    const long long Y = ys[row];
    const std::vector<BondedTo>& connections = atoms[static_cast<size_t>(row)].connections;
    int m = 0;
    long long sx = 0;
    long long sy = 0;
    int firstSeen = -1;
    int lastSeen = -1;
    int orderToLast = 0;
    // Walking backwards makes firstSeen the placed neighbour listed last and lastSeen the one
    // listed first. orderToLast belongs to lastSeen, which is the same atom as firstSeen when just
    // one is placed.
    for (auto connection = connections.rbegin(); connection != connections.rend(); ++connection) {
        const int k = connection->atom_row;
        if (!isRow(k) || xs[k] == Unplaced)
            continue;
        ++m;
        sx += xs[k] - X;
        sy += ys[k] - Y;
        if (firstSeen < 0)
            firstSeen = k;
        lastSeen = k;
        orderToLast = connection->order;
    }
    if (m == 0) {
        if (order == 2 && valency > 2)
            return BasicPoint<int>(static_cast<int>(X + BondStep), static_cast<int>(Y));
        // The step (70, 38) is about 79.6 long, so it is close to one bond without any scaling.
        if (order < valency)
            return BasicPoint<int>(static_cast<int>(X + 70), static_cast<int>(Y + 38));
        return BasicPoint<int>(static_cast<int>(X), static_cast<int>(Y + BondStep));
    }
    const long long fx = xs[firstSeen];
    const long long fy = ys[firstSeen];
    long long tx = 0;
    long long ty = 0;
    if (m >= 3) {
        const long long lx = xs[lastSeen];
        const long long ly = ys[lastSeen];
        const long long hx = (lx - fx) / 2;
        const long long hy = (ly - fy) / 2;
        tx = lx + hx;
        ty = ly + hy;
        // The two lengths differ whenever the first and last neighbours lie apart, and the target
        // becomes their midpoint. With (0, 0) and (80, 0), h is (40, 0), t is first (120, 0), 120
        // differs from 40, and t becomes (40, 0).
        if (truncatedDistance(tx - fx, ty - fy) != truncatedDistance(hx, hy)) {
            tx = fx + hx;
            ty = fy + hy;
        }
    } else if (m == 2) {
        // The target lies opposite the sum of the two bond vectors. For an atom at (100, 100) with
        // neighbours at (30, 62) and (170, 62) the sum is (0, -76), the target (100, 176) and the
        // scaled result (100, 180). Two opposite bonds cancel to (0, 0), and then the new bond
        // goes along x.
        tx = X - sx;
        ty = Y - sy;
        if (sx == 0) {
            tx = sy == 0 ? X + BondStep : X;
            ty = sy == 0 ? Y : Y - sy;
        }
    } else {
        const int orderToF = orderToLast;
        // An order outside 1 to 3 is placed as a single bond.
        const int placed = order >= 1 && order <= 3 ? order : 1;
        // Next to a triple bond, or a double bond with chirality 11 or 12, the chain runs straight
        // on: the target is the placed neighbour mirrored through the atom.
        if (orderToF == 3 || (orderToF == 2 && (chirality == 11 || chirality == 12))) {
            tx = 2 * X - fx;
            ty = 2 * Y - fy;
        } else if (orderToF == 2 && chirality != 0) {
            tx = X > fx ? X + 70 : X - 70;
            // The first substituent goes to the smaller y and sets the mark. The second reads it:
            // 15 sends it to the other side, 14 to the same side, and both clear the mark. Any
            // other chirality keeps y level and leaves the mark set, so the result depends on the
            // order of the calls.
            if (chirality_marked == 0) {
                ty = Y - 38;
                chirality_marked = 1;
            } else if (chirality == 15) {
                ty = Y + 38;
                chirality_marked = 0;
            } else if (chirality == 14) {
                ty = Y - 38;
                chirality_marked = 0;
            } else {
                ty = Y;
            }
        } else if (placed == 2 || (placed == 1 && fy != Y)) {
            // The incoming bond vector is turned by 60 degrees, and side picks the sense. From
            // (20, 100) to an atom at (100, 100) with side 1, the vector (80, 0) gives the target
            // (140, 31). Flipping side afterwards makes the next bend go the other way.
            const long long vx = X - fx;
            const long long vy = Y - fy;
            const float k = 1.7320508f * 0.5f;
            const float s = static_cast<float>(*side);
            tx = X
                 + static_cast<long long>(0.5 * static_cast<double>(vx)
                                          + static_cast<double>(s * k * static_cast<float>(vy)));
            ty = Y
                 + static_cast<long long>(static_cast<double>(-s * k * static_cast<float>(vx))
                                          + 0.5 * static_cast<double>(vy));
            *side = -*side;
        } else if (placed == 3) {
            tx = 2 * X - fx;
            ty = 2 * Y - fy;
        } else if (fx < X) {
            // side is left as it is here: the turn by 60 degrees at the next atom then bends back
            // towards the old height.
            tx = X + 70;
            ty = Y + 38 * *side;
        } else {
            // Going left mirrors the picture, so side has to flip for the next turn to bend back.
            // Unflipped, the chain would curl on in the same direction.
            const int old = *side;
            *side = -*side;
            tx = X - 70;
            ty = Y + 38 * old;
        }
    }
    const int d = truncatedDistance(X - tx, Y - ty);
    // A target on the atom itself gives no direction: straight on in x.
    if (d == 0)
        return BasicPoint<int>(static_cast<int>(X + BondStep), static_cast<int>(Y));
    // Multiplying by 80 before dividing by d keeps the precision that whole-number division would
    // otherwise lose.
    return BasicPoint<int>(static_cast<int>(X - (X - tx) * BondStep / d),
                           static_cast<int>(Y - (Y - ty) * BondStep / d));
}

// Returns the mean of the bond vectors as an offset from the atom, not as a position. Neighbours
// at offsets (80, 0) and (0, 80) give (40, 40). The early return for an atom without connections
// also prevents a division by zero.
BasicPoint<int> ChemStrucTable::DirectionBonds(int row)
{
    if (!isRow(row))
        return BasicPoint<int>(0, 0);
    const AtomInStr& atom = atoms[static_cast<size_t>(row)];
    if (atom.num_connections <= 0)
        return BasicPoint<int>(0, 0);
    long long sx = 0;
    long long sy = 0;
    for (const BondedTo& connection : atom.connections) {
        if (!isRow(connection.atom_row))
            continue;
        const BasicPoint<int>& at = atoms[static_cast<size_t>(connection.atom_row)].atom_coord;
        sx += static_cast<long long>(at.x) - atom.atom_coord.x;
        sy += static_cast<long long>(at.y) - atom.atom_coord.y;
    }
    return BasicPoint<int>(static_cast<int>(sx / atom.num_connections), static_cast<int>(sy / atom.num_connections));
}

// The caller's xs and ys are changed too: whatever is still Unplaced becomes 0. That must happen
// before the minimum is taken, or the marker itself would be the minimum and push all other atoms
// about 10000 units away.
void ChemStrucTable::TranslateCT_StartAt(BasicPoint<int> const& start, int* xs, int* ys)
{
    if (nr_atoms < 1 || !xs || !ys)
        return;
    long long mx = 0;
    long long my = 0;
    for (int i = 0; i < nr_atoms; ++i) {
        if (xs[i] == Unplaced)
            xs[i] = 0;
        if (ys[i] == Unplaced)
            ys[i] = 0;
        mx = i == 0 ? xs[i] : std::min<long long>(mx, xs[i]);
        my = i == 0 ? ys[i] : std::min<long long>(my, ys[i]);
    }
    long long largestX = 0;
    long long largestY = 0;
    for (int i = 0; i < nr_atoms; ++i) {
        // The smallest x and y land exactly on start.
        const long long x = start.x + xs[i] - mx;
        const long long y = start.y + ys[i] - my;
        atoms[static_cast<size_t>(i)].SetCoord(static_cast<int>(x), static_cast<int>(y));
        largestX = i == 0 ? x - mx : std::max(largestX, x - mx);
        largestY = i == 0 ? y - my : std::max(largestY, y - my);
    }
    if (largestX <= 600 && largestY <= 600)
        return;
    const double gx = largestX > 600 ? 600.0 / static_cast<double>(largestX) : 1.0;
    const double gy = largestY > 600 ? 600.0 / static_cast<double>(largestY) : 1.0;
    // One factor serves both axes, so the shape is kept. It never falls below 0.5: a measure of
    // 900 gives about 0.67, while 1500 would give 0.4 and is held at 0.5, leaving the table larger
    // than 600. Scaling is about (0, 0), so the corner at 100 moves as well, to 50 at the factor
    // 0.5.
    const double g = std::max(0.5, std::min(gx, gy));
    for (AtomInStr& atom : atoms)
        atom.SetCoord(static_cast<int>(atom.atom_coord.x * g), static_cast<int>(atom.atom_coord.y * g));
}
