export { ProjectCollections, cleanFilter } from './collections';
export type { Collection, SceneFilter } from './collections';
export { parseStoryTime } from './story-time';
export type { StoryTime } from './story-time';
export { appendTextDoc, endAnchor, mentionedEntities, splitTextDoc } from '../text/textops';
export type { TextOpErrorCode } from '../text/textops';
export { OUTLINE_COLUMNS } from './outline-columns';
export type { OutlineColumn } from './outline-columns';
export {
  corkboardColumns,
  filterChoices,
  filterScenes,
  isEmptyFilter,
  outlineRows,
  timelineLanes,
} from './views';
export type { CorkColumn, FilterChoices, OutlineRow, TimelineItem, TimelineLane } from './views';
export { ProjectWorld } from './world';
export type { Entity, EntityPatch, FieldValue, NewTemplate, Relation, TemplatePatch, WorldErrorCode } from './world';
export { BUILTIN_TEMPLATES, FIELD_KINDS, defaultTemplates } from './world-templates';
export type { BuiltinTemplate, EntityTemplate, FieldDef, FieldKind } from './world-templates';
