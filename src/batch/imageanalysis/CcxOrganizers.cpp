/*
 * Runs one reclassification step at a time over the groups of page components.
 * CcxOrganizerListener::organize selects or builds the detector for the requested kind, equip
 * hands it the listener's shared pointers, and BaseCcxOrganizer::organize drives the walk with
 * preOrganize, one doOrganize per component and postOrganize, unless the detector brings its own
 * walk. The switch in createCcxOrganizer ties a kind to its input groups and its target. Group
 * manager, image metrics and features have to be set beforehand, otherwise organize returns false
 * and moves nothing.
 */
#include "batch/imageanalysis/CcxOrganizers.h"

namespace Image {

template <typename T>
BaseCcxOrganizer<T>::BaseCcxOrganizer(std::list<int> inputGroups, int targetGroup) : target(targetGroup)
{
    for (int id : inputGroups)
        inputs.push_back(CcxGroupIdIter(id));
}

template <typename T> bool BaseCcxOrganizer<T>::organize()
{
    if (!groups || !imageMetricsListener || !featuresListener)
        return false;
    preOrganize();
    bool moved = false;
    for (CcxGroupIdIter& input : inputs) {
        CcxGroup* group = groups->group(input.group);
        if (!group)
            continue;
        // The holder kept in the input entry is the walk's cursor; current is how doOrganize
        // learns which component to judge.
        input.holder = group->first;
        while (input.holder) {
            current = input.holder->ccx;
            if (doOrganize()) {
                // The successor is read before the move, because the holder belongs to another
                // group afterwards.
                CcxHolder* following = input.holder->next;
                groups->move(static_cast<CcxGroupId>(target), input.holder);
                input.holder = following;
                moved = true;
            } else {
                input.holder = input.holder->next;
            }
        }
    }
    // Cleared first, so postOrganize sees no current component.
    current = nullptr;
    postOrganize();
    return moved;
}

template <typename T> CcxOrganizerListener<T>::~CcxOrganizerListener()
{
    // Two separate objects: getParenthesisDetector never hands out the one held in organizer.
    delete organizer;
    delete parenthesisDetector;
}

template <typename T> void CcxOrganizerListener<T>::equip(BaseCcxOrganizer<T>* made)
{
    made->groups = groups;
    made->imageMetricsListener = imageMetricsListener;
    made->featuresListener = featuresListener;
    made->neighbourListener = neighbourListener;
}

template <typename T> void CcxOrganizerListener<T>::createCcxOrganizer(CcxOrganizerEnumType wanted)
{
    // A reused organizer is not equipped again and keeps the pointers it got when it was made.
    if (wanted == kind && organizer)
        return;
    delete organizer;
    // Null before the switch, so a kind without a case leaves no pointer to the deleted organizer.
    organizer = nullptr;
    kind = wanted;
    BaseCcxOrganizer<T>* made = nullptr;
    switch (wanted) {
    case AromaticRingCircleDetectorType:
        made = new AromaticRingCircleDetector<T>({Graphics, SmallGraphics, Characters}, SpecialGraphics);
        break;
    case CharacterClassifiedAsGraphicsDetectorType:
        made = new CharacterClassifiedAsGraphicsDetector<T>({SmallGraphics}, Characters);
        break;
    case CharacterClassifiedAsLineDetectorType:
        made = new CharacterClassifiedAsLineDetector<T>({Lines}, Characters);
        break;
    case DashClassifiedAsCharacterDetectorType:
        made = new DashClassifiedAsCharacterDetector<T>({Characters}, LargeDashes);
        break;
    case GraphicsClassifiedAsCharacterDetectorType:
        made = new GraphicsClassifiedAsCharacterDetector<T>({Characters}, SmallGraphics);
        break;
    case LineClassifiedAsCharacterDetectorType:
        made = new LineClassifiedAsCharacterDetector<T>({Characters}, Lines);
        break;
    case NoiseDetectorType:
        made = new NoiseDetector<T>({SmallDashes, LargeDashes, Lines}, NoiseObjects);
        break;
    case PageSeparatorDetectorType:
        made = new PageSeparatorDetector<T>({Graphics}, SeparatorLines);
        break;
    case ParenthesisDetectorType:
        made = new ParenthesisDetector<T>();
        break;
    case ReactionArrowDetectorType:
        made = new ReactionArrowDetector<T>({Graphics, SeparatorLines}, ReactionArrows);
        break;
    case SquareBracketDetectorType:
        made = new SquareBracketDetector<T>({Graphics}, SquareBrackets);
        break;
    case TableDetectorType:
        made = new TableDetector<T>({Graphics}, Tables);
        break;
    case UnderlinedTextDetectorType:
        made = new UnderlinedTextDetector<T>({Graphics}, Underlines);
        break;
    default:
        // No organizer of that kind: organize answers false.
        return;
    }
    equip(made);
    organizer = made;
}

template <typename T> bool CcxOrganizerListener<T>::organize(CcxOrganizerEnumType wanted)
{
    if (!groups || !imageMetricsListener || !featuresListener)
        return false;
    createCcxOrganizer(wanted);
    return organizer ? organizer->organize() : false;
}

template <typename T> BaseCcxOrganizer<T>* CcxOrganizerListener<T>::getParenthesisDetector()
{
    // Kept apart from organizer, so a change of kind does not delete it. Equipping on each call
    // lets it follow later changes of the listener's pointers.
    if (!parenthesisDetector)
        parenthesisDetector = new ParenthesisDetector<T>();
    equip(parenthesisDetector);
    return parenthesisDetector;
}

// The member templates are defined here, so the int versions are instantiated here to match the
// extern declarations.
template class BaseCcxOrganizer<int>;
template class CcxOrganizerListener<int>;

} // namespace Image
