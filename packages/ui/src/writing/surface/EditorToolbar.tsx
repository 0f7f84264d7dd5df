import { useT } from '@ombrail/i18n/react';
import { Icon } from '../../Icon';
import { cx } from '../../utils';
import { useShortcutLabel } from '../../base/keys';
import { useControllable } from '../controllable';
import {
  COMPACT_TOOLBAR_GROUPS,
  TOGGLE_COMMANDS,
  TOOLBAR_GROUPS,
  type EditorCommand,
  type ParagraphStyleId,
  type ToolbarButton,
} from './commands';
import { ParagraphStyleSelect } from './ParagraphStyle';

export interface EditorToolbarProps {
  compact?: boolean;
  revisions?: boolean;
  defaultRevisions?: boolean;
  onRevisionsChange?: (on: boolean) => void;
  showRevisions?: boolean;
  floating?: boolean;
  active?: readonly EditorCommand[];
  onCommand?: (command: EditorCommand) => void;
  disabled?: readonly EditorCommand[];
  paragraphStyle?: ParagraphStyleId;
  onParagraphStyle?: (style: ParagraphStyleId) => void;
}

export function EditorToolbar({
  compact = false,
  revisions,
  defaultRevisions = false,
  onRevisionsChange,
  showRevisions = true,
  floating = false,
  active = [],
  onCommand,
  disabled = [],
  paragraphStyle,
  onParagraphStyle,
}: EditorToolbarProps) {
  const t = useT();
  const shortcutLabel = useShortcutLabel();
  const [tracking, setTracking] = useControllable(revisions, defaultRevisions, onRevisionsChange);

  const renderButton = ({ command, icon, label, shortcut }: ToolbarButton) => {
    if (command === 'paragraphStyle') {
      if (onParagraphStyle) return <ParagraphStyleSelect key={command} value={paragraphStyle} onSelect={onParagraphStyle} />;
      const name = paragraphStyle !== undefined ? t(`ui.paragraphStyleMenu.${paragraphStyle}`) : t('ui.editorToolbar.paragraph');
      return (
        <button
          key={command}
          type="button"
          className="om-etool-select"
          title={t('ui.editorToolbar.paragraphStyle')}
          aria-label={paragraphStyle !== undefined ? t('ui.editorToolbar.paragraphStyleValue', { style: name }) : undefined}
          onClick={() => onCommand?.(command)}
        >
          {name}
          <Icon name="chevron-down" size={14} />
        </button>
      );
    }
    const name = t(`ui.editorToolbar.${label}`);
    const unavailable = disabled.includes(command);
    const tooltip = unavailable
      ? `${name} (${t('ui.editorToolbar.soon')})`
      : shortcut !== undefined
        ? `${name} (${shortcutLabel(shortcut)})`
        : name;
    return (
      <button
        key={command}
        type="button"
        className="om-etool"
        aria-label={name}
        title={tooltip}
        aria-pressed={TOGGLE_COMMANDS.includes(command) ? active.includes(command) : undefined}
        // Announced as unavailable yet still reachable with Tab.
        aria-disabled={unavailable || undefined}
        onClick={() => {
          if (!unavailable) onCommand?.(command);
        }}
      >
        <Icon name={icon} size={18} />
      </button>
    );
  };

  const groups = compact ? COMPACT_TOOLBAR_GROUPS : TOOLBAR_GROUPS;
  return (
    <div className={cx('om-etoolbar', floating && 'om-etoolbar--floating')} role="toolbar" aria-label={t('ui.editorToolbar.label')}>
      {groups.map((group, index) => (
        <div key={index} className="om-etool-group">
          {group.map(renderButton)}
        </div>
      ))}
      {!compact && showRevisions && (
        <div className="om-etool-group om-etool-end">
          <button
            type="button"
            className="om-etool-toggle"
            title={t('ui.editorToolbar.revisions')}
            aria-pressed={tracking}
            onClick={() => setTracking(!tracking)}
          >
            <Icon name="pencil" size={16} />
            <span className="om-etool-toggle-label">{t('ui.editorToolbar.revisions')}</span>
          </button>
        </div>
      )}
    </div>
  );
}
