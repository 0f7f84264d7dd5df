import { useFormat, useT } from '@ombrail/i18n/react';
import { Fragment } from 'react';
import { StatusDot } from '../base/display';
import { Icon } from '../Icon';
import { chaptersOf } from './Corkboard';
import { LabelName, useLabelName } from './OutlineTable';
import type { Chapter, ProjectLabel, Scene } from './types';

export interface OutlinerProps {
  scenes?: readonly Scene[];
  /** Default: the chapters found in the scenes. */
  chapters?: readonly Chapter[];
  labels?: readonly ProjectLabel[];
}

/** A read-only outline grouped by chapter. */
export function Outliner({ scenes = [], chapters, labels = [] }: OutlinerProps) {
  const t = useT();
  const format = useFormat();
  const labelName = useLabelName(labels);
  return (
    <div className="om-table-wrap">
      <table className="om-table om-outliner">
        <caption className="om-sr">{t('ui.outliner.caption')}</caption>
        <thead>
          <tr>
            <th scope="col">{t('ui.outliner.title')}</th>
            <th scope="col">{t('ui.outliner.status')}</th>
            <th scope="col">{t('ui.outliner.labelColumn')}</th>
            <th scope="col">{t('ui.outliner.pov')}</th>
            <th scope="col" className="om-tnum">
              {t('ui.outliner.words')}
            </th>
          </tr>
        </thead>
        <tbody>
          {scenes.length === 0 ? (
            <tr>
              <td colSpan={5} className="om-muted">
                {t('ui.outliner.empty')}
              </td>
            </tr>
          ) : (
            chaptersOf(scenes, t, chapters).map((chapter) => (
              <Fragment key={chapter.id}>
                <tr className="om-outliner-group">
                  <td colSpan={5}>
                    <span className="om-row" style={{ gap: 6 }}>
                      <Icon name="folder" size={16} />
                      {chapter.title}
                    </span>
                  </td>
                </tr>
                {scenes
                  .filter((scene) => scene.chapter === chapter.id)
                  .map((scene) => (
                    <tr key={scene.id} aria-selected={scene.active === true ? 'true' : undefined}>
                      <td style={{ paddingLeft: 30 }}>
                        <strong>{scene.title}</strong>
                        {scene.synopsis !== '' && <div className="om-small om-muted om-serif">{scene.synopsis}</div>}
                      </td>
                      <td>
                        <StatusDot status={scene.status} />
                      </td>
                      <td>{scene.label ? <LabelName label={scene.label} name={labelName(scene.label)} /> : null}</td>
                      <td>{scene.pov}</td>
                      <td className="om-tnum">{scene.words > 0 ? format.number(scene.words) : '—'}</td>
                    </tr>
                  ))}
              </Fragment>
            ))
          )}
        </tbody>
      </table>
    </div>
  );
}
